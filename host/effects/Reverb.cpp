#include "host/effects/Reverb.h"

#include <algorithm>
#include <cmath>

namespace plughost::effects {

namespace {

// The lines' lengths at room size 1, in milliseconds: spread over a little more than an octave so
// that the echo density builds evenly.
constexpr std::array<double, Reverb::kLines> kLineMs = {31.3, 36.7, 40.1, 45.9,
                                                        50.3, 55.1, 61.7, 68.9};
// The lines shrink to this share of those lengths at room size 0.
constexpr double kSmallestRoom = 0.45;
// The decay time (to -60 dB) at room size 0 and how much room size 1 adds, in seconds.
constexpr double kShortestDecay = 0.35;
constexpr double kDecayPerRoom = 3.2;
// The pre-diffusion: allpasses of these lengths (milliseconds) and gain.
constexpr std::array<double, 4> kDiffuserMs = {1.31, 2.23, 3.77, 5.59};
constexpr float kDiffuserGain = 0.6f;
// The most the damping's lowpass keeps of its last output (damp 1).
constexpr float kMostDamping = 0.7f;
// The bus's level into the lines: with it, a staccato piano note sent at CC91 127 gets a return
// of about the energy fluidsynth's default reverb gives it (-0.5 to +2.1 dB with the song
// benchmark's four SoundFonts: docs/general-midi.md).
constexpr float kInputGain = 0.57f;
// Below this a decaying state is flushed to zero: adding and taking away a number this large
// leaves exactly zero of anything below about 1e-25, long before a float turns denormal.
constexpr float kFlush = 1e-18f;

bool prime(size_t n) {
    if (n < 2) {
        return false;
    }
    for (size_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// The first prime at or above n that is none of `taken`.
size_t primeFrom(size_t n, const std::vector<size_t>& taken) {
    while (!prime(n) || std::find(taken.begin(), taken.end(), n) != taken.end()) {
        ++n;
    }
    return n;
}

float flushed(float x) {
    return (x + kFlush) - kFlush;
}

} // namespace

Reverb::Reverb(const ReverbSettings& settings, double sampleRate) {
    const double room = std::clamp(settings.room, 0.0, 1.0);
    const double damp = std::clamp(settings.damp, 0.0, 1.0);
    const double width = std::clamp(settings.width, 0.0, 1.0);
    const double level = std::clamp(settings.level, 0.0, 1.0);
    const double rate = std::max(sampleRate, 1.0);
    const double scale = kSmallestRoom + (1.0 - kSmallestRoom) * room;
    decaySeconds_ = kShortestDecay + kDecayPerRoom * room;
    std::vector<size_t> taken;
    for (size_t i = 0; i < kLines; ++i) {
        const auto samples = static_cast<size_t>(kLineMs[i] * scale * rate / 1000.0);
        lengths_[i] = primeFrom(std::max<size_t>(samples, 2), taken);
        taken.push_back(lengths_[i]);
        lines_[i] = DelayLine(lengths_[i]);
        // 60 dB in decaySeconds_: -3 / (decay x rate) decades per sample.
        feedback_[i] = static_cast<float>(
            std::pow(10.0, -3.0 * static_cast<double>(lengths_[i]) / (decaySeconds_ * rate)));
    }
    for (const double ms : kDiffuserMs) {
        const size_t delay =
            primeFrom(std::max<size_t>(static_cast<size_t>(ms * rate / 1000.0), 2), taken);
        taken.push_back(delay);
        diffusers_.push_back(Allpass{DelayLine(delay), delay, kDiffuserGain});
    }
    dampCoefficient_ = static_cast<float>(damp) * kMostDamping;
    inputGain_ = kInputGain;
    // Each tap sums eight lines: 1/sqrt(8) keeps its power that of one line.
    const double tap = level / std::sqrt(static_cast<double>(kLines));
    direct_ = static_cast<float>(tap * (1.0 + width) / 2.0);
    cross_ = static_cast<float>(tap * (1.0 - width) / 2.0);
    size_t longest = 0;
    for (const size_t length : lengths_) {
        longest = std::max(longest, length);
    }
    tailFrames_ = static_cast<size_t>(2.0 * decaySeconds_ * rate) + 2 * longest;
    chunk_ = kChunk;
    for (const size_t delay : taken) {
        chunk_ = std::min(chunk_, delay);
    }
}

void Reverb::clear() {
    for (DelayLine& line : lines_) {
        line.clear();
    }
    for (Allpass& a : diffusers_) {
        a.line.clear();
    }
    lowpass_.fill(0.0f);
}

void Reverb::addTo(const float* left, const float* right, float* out, size_t n) {
    for (size_t done = 0; done < n;) {
        const size_t m = std::min(chunk_, n - done);
        runChunk(left + done, right + done, out + 2 * done, m);
        done += m;
    }
}

// The allpass chain over the chunk's input, in place.
void Reverb::diffuse(float* x, size_t n) {
    for (Allpass& a : diffusers_) {
        const float g = a.gain;
        a.line.read(a.delay, delayed_.data(), n);
        for (size_t k = 0; k < n; ++k) {
            const float v = flushed(x[k] - g * delayed_[k]);
            x[k] = delayed_[k] + g * v;
            delayed_[k] = v; // what enters the line
        }
        a.line.write(delayed_.data(), n);
    }
}

void Reverb::runChunk(const float* left, const float* right, float* out, size_t n) {
    // The left tap's signs over the lines, and the right's: orthogonal, each half plus and half
    // minus, so neither carries what all lines share.
    constexpr std::array<float, kLines> leftSigns = {1, -1, 1, -1, 1, -1, 1, -1};
    constexpr std::array<float, kLines> rightSigns = {1, 1, -1, -1, 1, 1, -1, -1};
    constexpr std::array<float, kLines> inputSigns = {1, 1, 1, 1, -1, -1, -1, -1};
    float* x = input_.data();
    for (size_t k = 0; k < n; ++k) {
        x[k] = (left[k] + right[k]) * inputGain_;
    }
    diffuse(x, n);
    std::fill_n(spread_.begin(), n, 0.0f);
    std::fill_n(tapLeft_.begin(), n, 0.0f);
    std::fill_n(tapRight_.begin(), n, 0.0f);
    const float damping = dampCoefficient_;
    for (size_t i = 0; i < kLines; ++i) {
        float* y = outputs_[i].data();
        lines_[i].read(lengths_[i], y, n);
        if (damping != 0.0f) {
            float state = lowpass_[i];
            for (size_t k = 0; k < n; ++k) {
                state = flushed(y[k] + damping * (state - y[k]));
                y[k] = state;
            }
            lowpass_[i] = state;
        }
        const float l = leftSigns[i];
        const float r = rightSigns[i];
        for (size_t k = 0; k < n; ++k) {
            spread_[k] += y[k];
            tapLeft_[k] += l * y[k];
            tapRight_[k] += r * y[k];
        }
    }
    // The Householder matrix: each line gets its own output less 2/8 of the lines' sum.
    const float toSpread = -2.0f / static_cast<float>(kLines);
    for (size_t k = 0; k < n; ++k) {
        spread_[k] *= toSpread;
    }
    for (size_t i = 0; i < kLines; ++i) {
        float* y = outputs_[i].data();
        const float g = feedback_[i];
        const float s = inputSigns[i];
        for (size_t k = 0; k < n; ++k) {
            y[k] = flushed(g * (y[k] + spread_[k]) + s * x[k]);
        }
        lines_[i].write(y, n);
    }
    for (size_t k = 0; k < n; ++k) {
        out[2 * k] += direct_ * tapLeft_[k] + cross_ * tapRight_[k];
        out[2 * k + 1] += direct_ * tapRight_[k] + cross_ * tapLeft_[k];
    }
}

} // namespace plughost::effects
