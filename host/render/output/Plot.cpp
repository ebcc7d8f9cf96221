#include "host/render/output/Plot.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <complex>
#include <unistd.h>

namespace plughost::patch {

namespace {

constexpr int kWidth = 1200;
constexpr int kWaveHeight = 180;
constexpr int kSpectrumHeight = 320;
constexpr int kMargin = 10;
constexpr int kHeight = 2 * kWaveHeight + kSpectrumHeight + 4 * kMargin;
constexpr size_t kFftSize = 1024;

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

void drawWave(cairo_t* cr, const std::vector<float>& s, size_t channel, double top) {
    const size_t frames = s.size() / 2;
    const double middle = top + kWaveHeight / 2.0;
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_rectangle(cr, kMargin, top, kWidth - 2 * kMargin, kWaveHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.4);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, kMargin, middle + 0.5);
    cairo_line_to(cr, kWidth - kMargin, middle + 0.5);
    cairo_stroke(cr);
    if (frames == 0) {
        return;
    }
    cairo_set_source_rgb(cr, channel == 0 ? 0.4 : 0.95, channel == 0 ? 0.8 : 0.6, 0.3);
    const int columns = kWidth - 2 * kMargin;
    for (int x = 0; x < columns; ++x) {
        const size_t from = frames * static_cast<size_t>(x) / static_cast<size_t>(columns);
        const size_t to =
            std::max(from + 1, frames * static_cast<size_t>(x + 1) / static_cast<size_t>(columns));
        float low = 0.0f;
        float high = 0.0f;
        for (size_t k = from; k < to && k < frames; ++k) {
            low = std::min(low, s[2 * k + channel]);
            high = std::max(high, s[2 * k + channel]);
        }
        const double half = kWaveHeight / 2.0;
        const double y1 = middle - std::clamp(static_cast<double>(high), -1.0, 1.0) * half;
        const double y2 = middle - std::clamp(static_cast<double>(low), -1.0, 1.0) * half;
        cairo_rectangle(cr, kMargin + x, y1, 1.0, std::max(1.0, y2 - y1));
    }
    cairo_fill(cr);
}

void drawSpectrogram(cairo_t* cr, const std::vector<float>& s, double top) {
    const size_t frames = s.size() / 2;
    const int columns = kWidth - 2 * kMargin;
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, kSpectrumHeight);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::vector<std::complex<double>> bins(kFftSize);
    std::vector<double> window(kFftSize);
    double windowSum = 0.0;
    for (size_t i = 0; i < kFftSize; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kFftSize);
        windowSum += window[i];
    }
    for (int x = 0; x < columns; ++x) {
        const auto centre =
            static_cast<int64_t>(frames * static_cast<size_t>(x) / static_cast<size_t>(columns));
        for (size_t i = 0; i < kFftSize; ++i) {
            const int64_t k = centre + static_cast<int64_t>(i) - static_cast<int64_t>(kFftSize / 2);
            const double v =
                k >= 0 && static_cast<size_t>(k) < frames
                    ? 0.5 * (s[2 * static_cast<size_t>(k)] + s[2 * static_cast<size_t>(k) + 1])
                    : 0.0;
            bins[i] = v * window[i];
        }
        fft(bins);
        for (int y = 0; y < kSpectrumHeight; ++y) {
            const auto bin =
                static_cast<size_t>((kSpectrumHeight - 1 - y) * (kFftSize / 2) / kSpectrumHeight);
            const double magnitude = 2.0 * std::abs(bins[bin]) / windowSum;
            const double db = 20.0 * std::log10(std::max(magnitude, 1e-10));
            const double t = std::clamp((db + 100.0) / 100.0, 0.0, 1.0);
            // dark blue -> magenta -> yellow
            const auto r = static_cast<unsigned char>(255.0 * std::min(1.0, 1.6 * t));
            const auto g = static_cast<unsigned char>(255.0 * std::max(0.0, 2.0 * t - 1.0));
            const auto b = static_cast<unsigned char>(255.0 * (0.3 + 0.5 * std::sin(M_PI * t)));
            auto* pixel = reinterpret_cast<uint32_t*>(data + y * stride) + x;
            *pixel = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(cr, image, kMargin, top);
    cairo_paint(cr);
    cairo_surface_destroy(image);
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

} // namespace

bool writePlot(int fd, const std::vector<float>& interleaved, int32_t /*sampleRate*/,
               std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
    cairo_paint(cr);
    drawWave(cr, interleaved, 0, kMargin);
    drawWave(cr, interleaved, 1, 2 * kMargin + kWaveHeight);
    drawSpectrogram(cr, interleaved, 3 * kMargin + 2 * kWaveHeight);
    cairo_destroy(cr);
    int target = fd;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFd, &target);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot write the plot: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace plughost::patch
