/*
 * Estimates a stretch's fundamental frequency from its normalised autocorrelation. It computes r
 * for every lag up to the longest period plus one, steps past the lobe around lag zero, collects
 * local maxima, takes the shortest one within 90 % of the highest, and refines it with a parabola.
 */
#include "bench/survey/Pitch.h"

#include <algorithm>
#include <cmath>

namespace survey {
namespace {

constexpr double kLowestHz = 25.0;
constexpr double kHighestHz = 4000.0;
constexpr double kPeakShare = 0.9;

} // namespace

Period findPeriod(const std::vector<float>& x, int rate, size_t from, size_t to) {
    to = std::min(to, x.size());
    // Lags are in samples: at 44100 Hz minLag is 11 (4 kHz) and maxLag 1764 (25 Hz).
    const auto minLag = size_t(double(rate) / kHighestHz);
    const auto maxLag = size_t(double(rate) / kLowestHz);
    // The stretch must be longer than twice the longest lag, so that n stays larger than maxLag.
    if (to <= from || to - from <= 2 * maxLag) {
        return {};
    }
    const size_t n = to - from - maxLag; // the same number of products at every lag
    // One lag beyond maxLag is kept so the peak test and the parabola can read r[lag + 1] at lag =
    // maxLag.
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = 1; lag <= maxLag + 1; ++lag) {
        double cross = 0.0;
        double energy = 0.0;
        for (size_t i = from; i < from + n; ++i) {
            cross += double(x[i]) * double(x[i + lag]);
            energy += double(x[i]) * double(x[i]) + double(x[i + lag]) * double(x[i + lag]);
        }
        r[lag] = energy > 0.0 ? 2.0 * cross / energy : 0.0;
    }
    size_t lag = 1;
    // If r never drops below zero up to maxLag, lag ends at maxLag + 1, the peak search below runs
    // no step and the result is the empty Period.
    while (lag <= maxLag && r[lag] >= 0.0) { // past the zero-lag lobe
        ++lag;
    }
    std::vector<size_t> peaks;
    for (lag = std::max(lag, std::max<size_t>(minLag, 2)); lag <= maxLag; ++lag) {
        // On a flat top this test takes the rightmost point of the plateau.
        if (r[lag] > 0.0 && r[lag] >= r[lag - 1] && r[lag] > r[lag + 1]) {
            peaks.push_back(lag);
        }
    }
    if (peaks.empty()) {
        return {};
    }
    const double highest = r[*std::max_element(peaks.begin(), peaks.end(),
                                               [&r](size_t a, size_t b) { return r[a] < r[b]; })];
    // find_if always finds a peak: the highest one itself reaches 90 % of its own value.
    const size_t best = *std::find_if(peaks.begin(), peaks.end(),
                                      [&](size_t p) { return r[p] >= kPeakShare * highest; });
    const double curve = r[best - 1] - 2.0 * r[best] + r[best + 1];
    // Vertex of the parabola through the three points, in lags; e.g. r = 0.8, 0.9, 0.85 gives
    // curve -0.15 and offset 0.167, so the period is best + 0.167 lags.
    const double offset = curve < 0.0 ? 0.5 * (r[best - 1] - r[best + 1]) / curve : 0.0;
    Period period;
    period.strength = r[best];
    period.hz = double(rate) / (double(best) + offset);
    period.clear = period.strength >= kClearPeak;
    return period;
}

} // namespace survey
