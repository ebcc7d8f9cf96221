#include "host/voice/VoiceToneNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plughost::voice {

using patch::blockOffset;
using patch::PatchEvent;
using patch::TimedInput;

namespace {

// Coefficients are computed again when the cutoff moves by more than this many cents, at most
// once per this many samples.
constexpr float kCutoffTolerance = 1.0f;
constexpr int32_t kCoefficientPeriod = 32;

} // namespace

VoiceToneNode::VoiceToneNode(int32_t blockSize, double sampleRate)
    : sampleRate_(sampleRate), left_(static_cast<size_t>(std::max(blockSize, 1))),
      right_(static_cast<size_t>(std::max(blockSize, 1))) {
    declareOutputs(PIN_RIGHT + 1);
}

void VoiceToneNode::receive(int32_t input, const PatchEvent& event) {
    if (input == PIN_RESONANCE || input == PIN_PAN_LEFT || input == PIN_PAN_RIGHT) {
        pending_.insert(input, event);
    }
}

void VoiceToneNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input == PIN_LEFT) {
        inLeft_ = samples;
    } else if (input == PIN_RIGHT) {
        inRight_ = samples;
    } else if (input == PIN_CUTOFF) {
        cutoff_ = samples;
    }
}

void VoiceToneNode::rest() {
    x1_ = x2_ = y1_ = y2_ = {};
}

void VoiceToneNode::setCutoff(float cents) {
    // The filter's cutoff stays within 1500 cents (20 Hz) and just below half the sample rate.
    const double hz = std::min(8.176 * std::exp2(std::clamp(cents, 1500.0f, 13500.0f) / 1200.0),
                               0.45 * sampleRate_);
    const double w = 2.0 * std::numbers::pi * hz / sampleRate_;
    const double cosine = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * resonance_);
    const double a0 = 1.0 + alpha;
    b1_ = static_cast<float>((1.0 - cosine) / a0);
    b0_ = b2_ = b1_ * 0.5f;
    a1_ = static_cast<float>(-2.0 * cosine / a0);
    a2_ = static_cast<float>((1.0 - alpha) / a0);
    coefficientsCents_ = cents;
}

void VoiceToneNode::filter(int32_t from, int32_t to) {
    const float* inLeft = inLeft_.data();
    const float* inRight = inRight_.data();
    float* left = left_.data();
    float* right = right_.data();
    const float panLeft = panLeft_, panRight = panRight_;
    // Both sides as one pair of lanes: the same arithmetic, one instruction for the two.
    using Pair = float __attribute__((vector_size(8)));
    const Pair pan = {panLeft, panRight};
    // Each side's last two inputs and outputs.
    Pair x1 = {x1_[0], x1_[1]}, x2 = {x2_[0], x2_[1]}, y1 = {y1_[0], y1_[1]}, y2 = {y2_[0], y2_[1]};
    for (int32_t k = from; k < to;) {
        const float cents = cutoff_[static_cast<size_t>(k)];
        if (std::fabs(cents - coefficientsCents_) > kCutoffTolerance) {
            setCutoff(cents);
        }
        const int32_t end = std::min(to, k + kCoefficientPeriod);
        const Pair b0 = {b0_, b0_}, b1 = {b1_, b1_}, b2 = {b2_, b2_}, a1 = {a1_, a1_},
                   a2 = {a2_, a2_};
        // Two samples per step, both from the two outputs before them: the second output's
        // recursion written out once (y[n+1] = f[n+1] - a1 f[n] + (a1^2 - a2) y[n-1]
        // + a1 a2 y[n-2], f being the input terms), so one multiply and one add separate each
        // pair from the last instead of each sample from the one before.
        const Pair c1 = a1 * a1 - a2, c2 = a1 * a2;
        int32_t i = k;
        for (; i + 1 < end; i += 2) {
            const Pair in0 = {inLeft[i], inRight[i]};
            const Pair in1 = {inLeft[i + 1], inRight[i + 1]};
            const Pair f0 = b0 * in0 + b1 * x1 + b2 * x2;
            const Pair f1 = b0 * in1 + b1 * in0 + b2 * x1;
            const Pair out0 = (f0 - a2 * y2) - a1 * y1;
            const Pair out1 = (f1 - a1 * f0 + c2 * y2) + c1 * y1;
            x2 = in0;
            x1 = in1;
            y2 = out0;
            y1 = out1;
            const Pair panned0 = out0 * pan, panned1 = out1 * pan;
            left[i] = panned0[0];
            right[i] = panned0[1];
            left[i + 1] = panned1[0];
            right[i + 1] = panned1[1];
        }
        // Direct form I for an odd sample left over: only the a1 term waits on the last output.
        for (; i < end; ++i) {
            const Pair in = {inLeft[i], inRight[i]};
            const Pair out = (b0 * in + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            const Pair panned = out * pan;
            left[i] = panned[0];
            right[i] = panned[1];
        }
        // Outputs that have died away to nothing are set to zero before they turn subnormal,
        // where the arithmetic would crawl.
        constexpr float kTiny = 1e-18f;
        for (Pair* y : {&y1, &y2}) {
            for (int lane = 0; lane < 2; ++lane) {
                if (std::fabs((*y)[lane]) < kTiny) {
                    (*y)[lane] = 0.0f;
                }
            }
        }
        k = end;
    }
    x1_ = {x1[0], x1[1]};
    x2_ = {x2[0], x2[1]};
    y1_ = {y1[0], y1[1]};
    y2_ = {y2[0], y2[1]};
}

void VoiceToneNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    const auto n = static_cast<int32_t>(std::min(
        {static_cast<size_t>(std::max(frames, 0)), left_.size(), inLeft_.size(), inRight_.size()}));
    const bool filtering = cutoff_.size() >= static_cast<size_t>(n);
    int32_t done = 0;
    // Up to each change, the stretch is filtered and moved with the values before it.
    const auto finish = [&](int32_t to) {
        to = std::min(to, n);
        if (to <= done) {
            return;
        }
        if (filtering) {
            filter(done, to);
        } else {
            for (int32_t k = done; k < to; ++k) {
                left_[static_cast<size_t>(k)] = inLeft_[static_cast<size_t>(k)] * panLeft_;
                right_[static_cast<size_t>(k)] = inRight_[static_cast<size_t>(k)] * panRight_;
            }
        }
        done = to;
    };
    for (const TimedInput& p :
         pending_.take(blockStart + static_cast<uint64_t>(std::max(frames, 0)))) {
        finish(blockOffset(p.event.time, blockStart));
        const auto value = static_cast<float>(p.event.value);
        if (p.input == PIN_RESONANCE) {
            resonance_ = std::pow(10.0, std::max(0.0f, value) / 20.0);
            coefficientsCents_ = -1.0f; // recomputed with the new resonance
            rest();
        } else if (p.input == PIN_PAN_LEFT) {
            panLeft_ = value;
        } else {
            panRight_ = value;
        }
    }
    finish(n);
    if (n > 0) {
        setAudio(PIN_LEFT, std::span<const float>(left_.data(), static_cast<size_t>(n)));
        setAudio(PIN_RIGHT, std::span<const float>(right_.data(), static_cast<size_t>(n)));
    } else {
        rest();
    }
    inLeft_ = inRight_ = cutoff_ = {};
}

} // namespace plughost::voice
