#include "host/render/output/Plot.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace plughost::render::output {

namespace {

// Layout, in pixels.
constexpr int kWidth = 1200;
constexpr int kLeft = 64;  // channel labels and the frequency axis
constexpr int kRight = 90; // the colour scale
constexpr int kTop = 10;
constexpr int kWaveHeight = 150;
constexpr int kGap = 12;
constexpr int kSpectrumHeight = 300;
constexpr int kAxisHeight = 34; // time axis under the spectrogram
constexpr int kColumns = kWidth - kLeft - kRight;
constexpr int kHeight = kTop + 2 * (kWaveHeight + kGap) + kSpectrumHeight + kAxisHeight;
constexpr double kSpectrumTop = kTop + 2 * (kWaveHeight + kGap);
constexpr size_t kMaxSummaries = 2 * kColumns;
constexpr size_t kFftSize = 1024;
constexpr int kLevels = kSpectrumHeight; // one spectrum level per pixel row
constexpr double kFloorDb = -100.0;

// In-place radix-2 FFT; size a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

double hann(size_t i) {
    return 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kFftSize);
}

// dark blue -> magenta -> yellow for t in 0..1.
void colour(double t, double& r, double& g, double& b) {
    r = std::min(1.0, 1.6 * t);
    g = std::max(0.0, 2.0 * t - 1.0);
    b = 0.3 + 0.5 * std::sin(M_PI * t);
}

void label(cairo_t* cr, double x, double y, const char* text, double alignX = 0.0) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, text);
}

// A tick step of 1, 2 or 5 times a power of ten that gives about `wanted` ticks over `range`.
double niceStep(double range, int wanted) {
    const double raw = range / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10.0 * power;
}

cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) {
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Writes the picture to fd as a PNG and lets go of it. False with one line in error.
bool writePng(cairo_surface_t* surface, int fd, std::string& error) {
    int target = fd;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFd, &target);
    cairo_surface_destroy(surface);
    // The labels loaded fonts through fontconfig, whose caches would otherwise stay until the
    // process ends (and count as leaks to the sanitizers): cairo lets go of its fonts first.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot write the plot: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace

size_t PlotRecorder::maxSummaries() {
    return kMaxSummaries;
}

PlotRecorder::PlotRecorder(int32_t sampleRate)
    : sampleRate_(std::max(sampleRate, 1)), recent_(kFftSize, 0.0f), bins_(kFftSize) {
    summaries_.reserve(kMaxSummaries + 1);
    spectra_.reserve((kMaxSummaries + 1) * kLevels);
}

void PlotRecorder::add(std::span<const float> interleaved) {
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        for (int c = 0; c < 2; ++c) {
            const float s = interleaved[i + static_cast<size_t>(c)];
            current_.low[c] = std::min(current_.low[c], s);
            current_.high[c] = std::max(current_.high[c], s);
            current_.clipped[c] = current_.clipped[c] || std::fabs(s) > 1.0f;
        }
        recent_[recentAt_] = 0.5f * (interleaved[i] + interleaved[i + 1]);
        recentAt_ = (recentAt_ + 1) % kFftSize;
        ++frames_;
        if (++inCurrent_ == span_) {
            closeSummary();
        }
    }
}

// The open summary is full: keep it with the spectrum of the last FFT-size frames.
void PlotRecorder::closeSummary() {
    double windowSum = 0.0;
    for (size_t i = 0; i < kFftSize; ++i) {
        const double w = hann(i);
        windowSum += w;
        bins_[i] = static_cast<double>(recent_[(recentAt_ + i) % kFftSize]) * w;
    }
    fft(bins_);
    for (int row = 0; row < kLevels; ++row) {
        const auto bin = static_cast<size_t>(row) * (kFftSize / 2) / kLevels;
        const double magnitude = 2.0 * std::abs(bins_[bin]) / windowSum;
        spectra_.push_back(static_cast<float>(20.0 * std::log10(std::max(magnitude, 1e-10))));
    }
    summaries_.push_back(current_);
    current_ = Summary{};
    inCurrent_ = 0;
    if (summaries_.size() > kMaxSummaries) {
        mergePairs();
    }
}

// Neighbouring summaries become one (extremes of both, the louder level per row); each now
// covers twice the frames.
void PlotRecorder::mergePairs() {
    const size_t pairs = summaries_.size() / 2;
    for (size_t p = 0; p < pairs; ++p) {
        Summary merged = summaries_[2 * p];
        const Summary& b = summaries_[2 * p + 1];
        for (int c = 0; c < 2; ++c) {
            merged.low[c] = std::min(merged.low[c], b.low[c]);
            merged.high[c] = std::max(merged.high[c], b.high[c]);
            merged.clipped[c] = merged.clipped[c] || b.clipped[c];
        }
        summaries_[p] = merged;
        for (int row = 0; row < kLevels; ++row) {
            const size_t r = static_cast<size_t>(row);
            spectra_[p * kLevels + r] =
                std::max(spectra_[2 * p * kLevels + r], spectra_[(2 * p + 1) * kLevels + r]);
        }
    }
    // An odd last summary stays as it is (it covers less than the others).
    if (summaries_.size() % 2 == 1) {
        summaries_[pairs] = summaries_.back();
        std::copy_n(spectra_.end() - kLevels, kLevels,
                    spectra_.begin() + static_cast<ptrdiff_t>(pairs * kLevels));
        summaries_.resize(pairs + 1);
        spectra_.resize((pairs + 1) * kLevels);
    } else {
        summaries_.resize(pairs);
        spectra_.resize(pairs * kLevels);
    }
    span_ *= 2;
}

// Everything added so far, laid out for drawing: every summary, the open one included, spread
// over the picture's columns. Each stage draws one part, in the order the picture is built; a
// stage may use the colour and line width the one before it left set.
class PlotRecorder::Picture {
public:
    Picture(const PlotRecorder& plot, cairo_t* cr);

    void drawWaveform(int c) const;
    void drawSpectrogram() const;
    void drawFrequencyAxis() const;
    void drawColourScale() const;
    void drawTimeAxis() const;

private:
    size_t summaryAt(int x) const {
        return std::min(all_.size() - 1, static_cast<size_t>(x) * all_.size() / kColumns);
    }

    const PlotRecorder& plot_;
    cairo_t* cr_;
    std::vector<Summary> all_;
    std::vector<float> levels_;
};

PlotRecorder::Picture::Picture(const PlotRecorder& plot, cairo_t* cr)
    : plot_(plot), cr_(cr), all_(plot.summaries_), levels_(plot.spectra_) {
    if (plot.inCurrent_ > 0 || all_.empty()) {
        all_.push_back(plot.current_);
        levels_.insert(levels_.end(), kLevels, static_cast<float>(kFloorDb));
        if (!plot.spectra_.empty()) {
            std::copy_n(plot.spectra_.end() - kLevels, kLevels, levels_.end() - kLevels);
        }
    }
}

// Channel c's waveform, with full scale at the panel's edges and clipped stretches in red above.
void PlotRecorder::Picture::drawWaveform(int c) const {
    cairo_t* cr = cr_;
    const double top = kTop + c * (kWaveHeight + kGap);
    const double middle = top + kWaveHeight / 2.0;
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_rectangle(cr, kLeft, top, kColumns, kWaveHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.4);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, kLeft, middle + 0.5);
    cairo_line_to(cr, kLeft + kColumns, middle + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, c == 0 ? 0.4 : 0.95, c == 0 ? 0.8 : 0.6, 0.3);
    for (int x = 0; x < kColumns && plot_.frames_ > 0; ++x) {
        const Summary& s = all_[summaryAt(x)];
        const double half = kWaveHeight / 2.0;
        const double y1 = middle - std::clamp(static_cast<double>(s.high[c]), -1.0, 1.0) * half;
        const double y2 = middle - std::clamp(static_cast<double>(s.low[c]), -1.0, 1.0) * half;
        cairo_rectangle(cr, kLeft + x, y1, 1.0, std::max(1.0, y2 - y1));
    }
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.15, 0.15);
    for (int x = 0; x < kColumns && plot_.frames_ > 0; ++x) {
        if (all_[summaryAt(x)].clipped[c]) {
            cairo_rectangle(cr, kLeft + x, top, 1.0, 5.0);
        }
    }
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    label(cr, kLeft - 8, middle + 4, c == 0 ? "L" : "R", 1.0);
    label(cr, kLeft - 8, top + 10, "+1", 1.0);
    label(cr, kLeft - 8, top + kWaveHeight, "-1", 1.0);
}

// The spectrogram: one column of levels per pixel column, 0 Hz at the bottom.
void PlotRecorder::Picture::drawSpectrogram() const {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kColumns, kLevels);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int x = 0; x < kColumns; ++x) {
        const float* column = levels_.data() + summaryAt(x) * kLevels;
        for (int row = 0; row < kLevels; ++row) {
            const double t = std::clamp((column[row] - kFloorDb) / -kFloorDb, 0.0, 1.0);
            double r, g, b;
            colour(t, r, g, b);
            auto* pixel = reinterpret_cast<uint32_t*>(data + (kLevels - 1 - row) * stride) + x;
            *pixel = uint32_t(r * 255.0) << 16 | uint32_t(g * 255.0) << 8 | uint32_t(b * 255.0);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(cr_, image, kLeft, kSpectrumTop);
    cairo_paint(cr_);
    cairo_surface_destroy(image);
}

// The spectrogram's frequency axis, up to half the sample rate.
void PlotRecorder::Picture::drawFrequencyAxis() const {
    cairo_t* cr = cr_;
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    cairo_set_line_width(cr, 1.0);
    const double nyquist = plot_.sampleRate_ / 2.0;
    const double hzStep = niceStep(nyquist, 5);
    char text[32];
    for (double hz = 0.0; hz <= nyquist + 1e-9; hz += hzStep) {
        const double y = kSpectrumTop + kSpectrumHeight - hz / nyquist * kSpectrumHeight;
        cairo_move_to(cr, kLeft - 4, y + 0.5);
        cairo_line_to(cr, kLeft, y + 0.5);
        cairo_stroke(cr);
        if (hz >= 1000.0) {
            std::snprintf(text, sizeof text, "%g kHz", hz / 1000.0);
        } else {
            std::snprintf(text, sizeof text, "%g Hz", hz);
        }
        label(cr, kLeft - 6, std::max(kSpectrumTop + 10, y + 4), text, 1.0);
    }
}

// The colour scale right of the spectrogram, in dB.
void PlotRecorder::Picture::drawColourScale() const {
    cairo_t* cr = cr_;
    const double barLeft = kLeft + kColumns + 14;
    for (int row = 0; row < kSpectrumHeight; ++row) {
        double r, g, b;
        colour(static_cast<double>(row) / (kSpectrumHeight - 1), r, g, b);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_rectangle(cr, barLeft, kSpectrumTop + kSpectrumHeight - 1 - row, 14, 1);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    char text[32];
    for (int db = 0; db >= static_cast<int>(kFloorDb); db -= 20) {
        const double y = kSpectrumTop + (static_cast<double>(-db) / -kFloorDb) * kSpectrumHeight;
        std::snprintf(text, sizeof text, "%d dB", db);
        label(cr, barLeft + 18,
              std::clamp(y + 4, kSpectrumTop + 10, kSpectrumTop + kSpectrumHeight), text);
    }
}

// The time axis under the spectrogram, in seconds (in the label colour and line width the
// stages before left set).
void PlotRecorder::Picture::drawTimeAxis() const {
    cairo_t* cr = cr_;
    const double seconds = static_cast<double>(plot_.frames_) / plot_.sampleRate_;
    const double axisTop = kSpectrumTop + kSpectrumHeight;
    const double step = niceStep(std::max(seconds, 1e-3), 10);
    char text[32];
    for (double t = 0.0; t <= seconds + 1e-9; t += step) {
        const double x = kLeft + (seconds > 0.0 ? t / seconds : 0.0) * kColumns;
        cairo_move_to(cr, x + 0.5, axisTop);
        cairo_line_to(cr, x + 0.5, axisTop + 5);
        cairo_stroke(cr);
        std::snprintf(text, sizeof text, "%g", t);
        label(cr, x, axisTop + 17, text, 0.5);
    }
    label(cr, kLeft + kColumns, axisTop + 31, "time (s)", 1.0);
}

bool PlotRecorder::write(int fd, std::string& error) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11.0);

    const Picture picture(*this, cr);
    picture.drawWaveform(0);
    picture.drawWaveform(1);
    picture.drawSpectrogram();
    picture.drawFrequencyAxis();
    picture.drawColourScale();
    picture.drawTimeAxis();

    cairo_destroy(cr);
    return writePng(surface, fd, error);
}

} // namespace plughost::render::output
