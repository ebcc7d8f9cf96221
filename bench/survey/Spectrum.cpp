/*
 * fft is the transform shared by this file and the song comparison. bandLevelsDb averages
 * Hann-windowed magnitude spectra through averageMagnitudes, gathers the bins into log-frequency
 * bands and returns their dB levels; levelCorrelation then floors and correlates two such vectors.
 * Both vectors must come from the same band grid, which they do because the grid depends only on
 * constants.
 */
#include "bench/survey/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace survey {

void fft(std::vector<std::complex<double>>& data) {
    const size_t n = data.size();
    // Bit-reversal permutation: j holds i with its bits reversed, built by a carry from the top
    // bit; swapping only when i < j swaps each pair once. With n = 8, i = 1 pairs with j = 4.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    // Butterfly stages of length 2, 4, … n; w turns by e^(-2πi/len) per step. There is no
    // normalisation, so magnitudes grow with the frame size.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < n; start += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + len / 2] * w;
                data[start + k] = even + odd;
                data[start + k + len / 2] = even - odd;
                w *= step;
            }
        }
    }
}

namespace {

constexpr double kLowestBandEdge = 50.0;
constexpr double kHighestFrequency = 10000.0;
constexpr double kBandsPerOctave = 6.0;

// Mean magnitude per bin over the frames that fit in [from, to).
std::vector<double> averageMagnitudes(const std::vector<float>& x, size_t from, size_t to) {
    std::vector<double> sum(kFrameSize / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame(kFrameSize);
    size_t frames = 0;
    // Frames advance by half a frame; 16384 samples give starts 0, 4096 and 8192, three frames.
    for (size_t start = from; start + kFrameSize <= to; start += kFrameSize / 2, ++frames) {
        for (size_t i = 0; i < kFrameSize; ++i) {
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(kFrameSize));
            frame[i] = double(x[start + i]) * hann;
        }
        fft(frame);
        for (size_t k = 0; k < sum.size(); ++k) {
            sum[k] += std::abs(frame[k]);
        }
    }
    if (frames == 0) {
        return {};
    }
    for (double& s : sum) {
        s /= double(frames);
    }
    return sum;
}

} // namespace

std::vector<double> bandLevelsDb(const std::vector<float>& x, int rate, size_t from, size_t to) {
    const std::vector<double> magnitude = averageMagnitudes(x, from, std::min(to, x.size()));
    if (magnitude.empty()) {
        return {};
    }
    const double binHz = double(rate) / double(kFrameSize);
    std::vector<double> edges{0.0};
    // Edges are 0, 50, about 56.1, … up to about 9051 Hz, then 10000: 48 edges and 47 bands
    // whatever the rate.
    for (double f = kLowestBandEdge; f < kHighestFrequency; f *= std::exp2(1.0 / kBandsPerOctave)) {
        edges.push_back(f);
    }
    edges.push_back(kHighestFrequency);

    std::vector<double> levels;
    for (size_t b = 0; b + 1 < edges.size(); ++b) {
        double power = 0.0;
        size_t bins = 0;
        for (size_t k = 0; k < magnitude.size(); ++k) {
            const double f = double(k) * binHz;
            if (f >= edges[b] && f < edges[b + 1]) {
                power += magnitude[k] * magnitude[k];
                ++bins;
            }
        }
        // The index is clamped to the last bin, which matters only for a band beyond the Nyquist
        // frequency.
        if (bins == 0) { // a band narrower than a bin takes the bin nearest its centre
            const auto k = size_t(std::lround(0.5 * (edges[b] + edges[b + 1]) / binHz));
            power = magnitude[std::min(k, magnitude.size() - 1)];
            power *= power;
            bins = 1;
        }
        // 1e-30 keeps an all-zero band finite at -300 dB, which the floor in levelCorrelation then
        // lifts.
        levels.push_back(10.0 * std::log10(power / double(bins) + 1e-30));
    }
    return levels;
}

double levelCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) {
        return 0.0;
    }
    const auto floored = [](std::vector<double> v) {
        // Each side is floored against its own maximum: a loudest band of -10 dB floors every band
        // at -70 dB.
        const double floor = *std::max_element(v.begin(), v.end()) - kFloorDb;
        for (double& x : v) {
            x = std::max(x, floor);
        }
        return v;
    };
    const std::vector<double> x = floored(a);
    const std::vector<double> y = floored(b);
    const double n = double(x.size());
    double mx = 0.0;
    double my = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i] / n;
        my += y[i] / n;
    }
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // 0 also when the floor lifts every band of one side to the same value.
    return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

} // namespace survey
