#include "host/voice/LowpassFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plughost::voice {

namespace {

// Coefficients are computed again when the cutoff moves by more than this many cents, at most
// once per this many samples.
constexpr float kCutoffTolerance = 1.0f;
constexpr int32_t kCoefficientPeriod = 32;

// Both sides as one pair of lanes: the same arithmetic, one instruction for the two.
using Pair = float __attribute__((vector_size(8)));

// Each side's last two inputs and outputs.
struct Memory {
    Pair x1, x2, y1, y2;
};

struct Coefficients {
    Pair b0, b1, b2, a1, a2;
};

// Samples [k, end) with one set of coefficients. Two samples per step, both from the two outputs
// before them: the second output's recursion written out once (y[n+1] = f[n+1] - a1 f[n]
// + (a1^2 - a2) y[n-1] + a1 a2 y[n-2], f being the input terms), so one multiply and one add
// separate each pair from the last instead of each sample from the one before.
void runPeriod(const LowpassFilter::Stereo& io, int32_t k, int32_t end, const Coefficients& c,
               Memory& m) {
    // Local copies: the stores through the outputs cannot change them.
    const float* inLeft = io.inLeft;
    const float* inRight = io.inRight;
    float* left = io.outLeft;
    float* right = io.outRight;
    const Pair pan = {io.panLeft, io.panRight};
    const Pair b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    Pair x1 = m.x1, x2 = m.x2, y1 = m.y1, y2 = m.y2;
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
    m = Memory{x1, x2, y1, y2};
}

// Outputs that have died away to nothing are set to zero before they turn subnormal, where the
// arithmetic would crawl.
void flushTiny(Memory& m) {
    constexpr float kTiny = 1e-18f;
    for (Pair* y : {&m.y1, &m.y2}) {
        for (int lane = 0; lane < 2; ++lane) {
            if (std::fabs((*y)[lane]) < kTiny) {
                (*y)[lane] = 0.0f;
            }
        }
    }
}

} // namespace

void LowpassFilter::setResonance(float db) {
    resonance_ = std::pow(10.0, std::max(0.0f, db) / 20.0);
    coefficientsCents_ = -1.0f; // recomputed with the new resonance
    rest();
}

void LowpassFilter::rest() {
    x1_ = x2_ = y1_ = y2_ = {};
}

void LowpassFilter::setCutoff(float cents) {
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

void LowpassFilter::process(const Stereo& io, int32_t from, int32_t to) {
    Memory m{{x1_[0], x1_[1]}, {x2_[0], x2_[1]}, {y1_[0], y1_[1]}, {y2_[0], y2_[1]}};
    for (int32_t k = from; k < to;) {
        const float cents = io.cutoff[k];
        if (std::fabs(cents - coefficientsCents_) > kCutoffTolerance) {
            setCutoff(cents);
        }
        const int32_t end = std::min(to, k + kCoefficientPeriod);
        const Coefficients c{{b0_, b0_}, {b1_, b1_}, {b2_, b2_}, {a1_, a1_}, {a2_, a2_}};
        runPeriod(io, k, end, c, m);
        flushTiny(m);
        k = end;
    }
    x1_ = {m.x1[0], m.x1[1]};
    x2_ = {m.x2[0], m.x2[1]};
    y1_ = {m.y1[0], m.y1[1]};
    y2_ = {m.y2[0], m.y2[1]};
}

} // namespace plughost::voice
