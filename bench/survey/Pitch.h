// The period of a held note from its normalised autocorrelation.
//
// r(lag) = 2 sum x[n] x[n + lag] / sum (x[n]^2 + x[n + lag]^2) over the stretch, for lags of
// 25 Hz down to 4 kHz. The rule: among the local maxima of r after its first fall below zero,
// take the shortest lag whose peak reaches 90 % of the highest one (a periodic signal peaks as
// high at two and three periods; the shortest is the fundamental), refined by a parabola through
// the peak and its neighbours. The note has a clear period when that peak is at least
// kClearPeak: a plain periodic tone reaches 0.95 and more, detuned layers and vibrato bring it
// down towards 0.8, noise and drums stay well below.
#pragma once

#include <cstddef>
#include <vector>

namespace survey {

constexpr double kClearPeak = 0.75;

struct Period {
    bool clear = false;
    double hz = 0.0;       // the fundamental's frequency (0 when no peak was found)
    double strength = 0.0; // r at the chosen peak
};

Period findPeriod(const std::vector<float>& x, int rate, size_t from, size_t to);

} // namespace survey
