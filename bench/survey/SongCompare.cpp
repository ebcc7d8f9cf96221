/*
 * Reduces two whole-song renders to four figures. Both are mixed to mono and averaged pairwise to
 * 22050 Hz; the dB envelopes over a common stretch are then correlated, and the RMS levels,
 * spectral centroids and last-sound times are compared. compareSongs checks the rate and the
 * silence first, since the halving assumes 44100 Hz input and the level ratio needs both RMS
 * values above zero.
 */
#include "bench/survey/SongCompare.h"

#include "bench/survey/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace survey {
namespace {

constexpr int kRate = 22050;
constexpr size_t kEnvelopeWindow = kRate / 20; // 50 ms
constexpr double kEnvelopeFloorDb = -60.0;
constexpr double kEnvelopeSeconds = 150.0;
constexpr size_t kSpectrumSize = 4096;
constexpr double kSoundFloorDb = -70.0; // quieter windows count as silence for the last sound

// Mono at 22050 Hz: the mean of every channel, then of each pair of samples.
std::vector<double> monoHalfRate(const Audio& a) {
    // The length comes from the first channel; an odd last frame is dropped by the halving.
    const size_t frames = a.channels.empty() ? 0 : a.channels[0].size();
    std::vector<double> out(frames / 2);
    // Stereo example: the four samples of two frames are summed and multiplied by 1/4.
    const double scale = 1.0 / (2.0 * static_cast<double>(a.channels.size()));
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0.0;
        for (const auto& c : a.channels) {
            sum += static_cast<double>(c[2 * i]) + static_cast<double>(c[2 * i + 1]);
        }
        out[i] = sum * scale;
    }
    return out;
}

std::vector<double> envelopeDb(const std::vector<double>& x, size_t frames) {
    std::vector<double> out;
    // A trailing partial window is left out; with fewer than 1102 frames the envelope is empty and
    // pearson returns 0.
    for (size_t start = 0; start + kEnvelopeWindow <= frames; start += kEnvelopeWindow) {
        double power = 0.0;
        for (size_t i = start; i < start + kEnvelopeWindow; ++i) {
            power += x[i] * x[i];
        }
        const double rms = std::sqrt(power / kEnvelopeWindow);
        // The 1e-12 guard keeps log10 finite: a digitally silent window would read -240 dB and is
        // floored to -60.
        out.push_back(std::max(kEnvelopeFloorDb, 20.0 * std::log10(std::max(rms, 1e-12))));
    }
    return out;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n < 2) {
        return 0.0;
    }
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // 0 when either side is constant, e.g. an envelope pinned at the floor throughout.
    return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

double rms(const std::vector<double>& x) {
    double power = 0.0;
    for (const double v : x) {
        power += v * v;
    }
    return x.empty() ? 0.0 : std::sqrt(power / static_cast<double>(x.size()));
}

// Spectral centroid in Hz of the power spectrum averaged over half-overlapping frames.
double centroid(const std::vector<double>& x) {
    std::vector<double> power(kSpectrumSize / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame(kSpectrumSize);
    // Frames advance by 2048 samples; a signal shorter than 4096 leaves every power at zero and
    // the centroid at 0.
    for (size_t start = 0; start + kSpectrumSize <= x.size(); start += kSpectrumSize / 2) {
        for (size_t i = 0; i < kSpectrumSize; ++i) {
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(kSpectrumSize));
            frame[i] = x[start + i] * hann;
        }
        fft(frame);
        for (size_t k = 0; k < power.size(); ++k) {
            power[k] += std::norm(frame[k]);
        }
    }
    double weighted = 0.0, total = 0.0;
    for (size_t k = 0; k < power.size(); ++k) {
        // Bin k lies at k · 22050 / 4096 Hz, about 5.38 Hz per bin, so the top bin 2048 is 11025
        // Hz.
        const double hz = double(k) * kRate / double(kSpectrumSize);
        weighted += hz * power[k];
        total += power[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

} // namespace

double lastSoundSeconds(const std::vector<double>& mono, int rate) {
    const auto window = static_cast<size_t>(rate / 20); // 50 ms
    // -70 dB as a power is 1e-7, compared with each window's mean square.
    const double floorPower = std::pow(10.0, kSoundFloorDb / 10.0);
    double end = 0.0;
    for (size_t start = 0; window > 0 && start + window <= mono.size(); start += window) {
        double power = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            power += mono[i] * mono[i];
        }
        if (power / static_cast<double>(window) > floorPower) {
            // end moves on to every later loud window, so quiet gaps inside the song do not stop
            // the search.
            end = static_cast<double>(start + window) / rate;
        }
    }
    return end;
}

bool compareSongs(const Audio& ours, const Audio& reference, SongComparison& result,
                  std::string& error) {
    // monoHalfRate only averages pairs, so this check is what makes its output 22050 Hz for the
    // later steps.
    if (ours.rate != 2 * kRate || reference.rate != 2 * kRate) {
        error = "both renders must be at 44100 Hz";
        return false;
    }
    const std::vector<double> a = monoHalfRate(ours);
    const std::vector<double> b = monoHalfRate(reference);
    const double rmsA = rms(a), rmsB = rms(b);
    if (rmsA <= 0.0 || rmsB <= 0.0) {
        error = "a render holds no sound";
        return false;
    }
    const auto frames =
        std::min({a.size(), b.size(), static_cast<size_t>(kEnvelopeSeconds * kRate)});
    result.envelopeCorrelation = pearson(envelopeDb(a, frames), envelopeDb(b, frames));
    result.levelDb = 20.0 * std::log10(rmsA / rmsB);
    const double centroidB = centroid(b);
    // When the reference's centroid is 0 the ratio is 0 and our centroid is not computed.
    result.centroidRatio = centroidB > 0.0 ? centroid(a) / centroidB : 0.0;
    result.lastSoundDifference = lastSoundSeconds(a, kRate) - lastSoundSeconds(b, kRate);
    return true;
}

} // namespace survey
