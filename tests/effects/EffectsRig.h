// Runs an effect over a planar stereo input in blocks, collecting its return as planar sides, and
// measures what the tests read from a response.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace effectstest {

constexpr double kRate = 44100.0;
constexpr size_t kBlock = 512;

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// The return of `effect` (anything with addTo(left, right, out, n)) to `input`, block by block.
template <class Effect> Stereo run(Effect& effect, const Stereo& input) {
    Stereo out{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    std::vector<float> interleaved(2 * kBlock);
    for (size_t start = 0; start < input.left.size(); start += kBlock) {
        const size_t n = std::min(kBlock, input.left.size() - start);
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        effect.addTo(input.left.data() + start, input.right.data() + start, interleaved.data(), n);
        for (size_t k = 0; k < n; ++k) {
            out.left[start + k] = interleaved[2 * k];
            out.right[start + k] = interleaved[2 * k + 1];
        }
    }
    return out;
}

// A unit impulse on both sides at frame 0, then silence.
inline Stereo impulse(double seconds) {
    Stereo s{std::vector<float>(size_t(seconds * kRate)),
             std::vector<float>(size_t(seconds * kRate))};
    s.left[0] = 1.0f;
    s.right[0] = 1.0f;
    return s;
}

inline double energy(const std::vector<float>& x, size_t from = 0, size_t to = size_t(-1)) {
    double e = 0.0;
    for (size_t k = from; k < std::min(to, x.size()); ++k) {
        e += double(x[k]) * x[k];
    }
    return e;
}

// Seconds for the response's energy still to come (Schroeder's backward integral) to fall from
// -5 dB to -35 dB, times two: the decay time to -60 dB.
inline double decaySeconds(const Stereo& s) {
    std::vector<double> remaining(s.left.size() + 1, 0.0);
    for (size_t k = s.left.size(); k-- > 0;) {
        remaining[k] =
            remaining[k + 1] + double(s.left[k]) * s.left[k] + double(s.right[k]) * s.right[k];
    }
    const double total = remaining[0];
    size_t at5 = 0;
    size_t at35 = 0;
    for (size_t k = 0; k < s.left.size(); ++k) {
        const double db = 10.0 * std::log10(std::max(remaining[k] / total, 1e-30));
        if (at5 == 0 && db <= -5.0) {
            at5 = k;
        }
        if (at35 == 0 && db <= -35.0) {
            at35 = k;
            break;
        }
    }
    return 2.0 * double(at35 - at5) / kRate;
}

inline double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        ab += double(a[k]) * b[k];
    }
    return ab / std::sqrt(energy(a) * energy(b));
}

} // namespace effectstest
