#include "host/voice/LowpassFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace plughost::voice {

namespace {

// Coefficients are computed again when the cutoff moves by more than this many cents, at most
// once per this many samples.
constexpr float kCutoffTolerance = 1.0f;
constexpr int32_t kCoefficientPeriod = 32;

// Both sides as one pair of lanes: the same arithmetic, one instruction for the two.
using Pair = double __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(8)));

// Samples [k, end) with one set of coefficients. Two samples per step, both from the state before
// them (s'' = A^2 s + AB x0 + B x1), so one multiply and two adds separate each pair from the last
// instead of each sample from the one before. The output is the mean of the second state before
// and after each sample, which is what C s + D x comes to for this filter.
void runPeriod(const LowpassFilter::Stereo& io, int32_t k, int32_t end,
               const LowpassFilter::Coefficients& c, double gain, Pair& s1, Pair& s2) {
    // Local copies: the stores through the outputs cannot change them.
    const float* inLeft = io.inLeft;
    const float* inRight = io.inRight;
    float* left = io.outLeft;
    float* right = io.outRight;
    // The output pair (l, r) becomes (l, r) * direct + (r, l) * cross, with the mean's half and
    // the gain folded in.
    const double half = 0.5 * gain;
    const Pair direct = {half * io.pan.leftToLeft, half * io.pan.rightToRight};
    const Pair cross = {half * io.pan.rightToLeft, half * io.pan.leftToRight};
    const auto place = [&](Pair p) {
        return p * direct + __builtin_shufflevector(p, p, 1, 0) * cross;
    };
    const double a11 = c.a11, a12 = c.a12, a21 = c.a21, a22 = c.a22, b1 = c.b1, b2 = c.b2;
    const double aa11 = a11 * a11 + a12 * a21, aa12 = a11 * a12 + a12 * a22;
    const double aa21 = a21 * a11 + a22 * a21, aa22 = a21 * a12 + a22 * a22;
    const double ab1 = a11 * b1 + a12 * b2, ab2 = a21 * b1 + a22 * b2;
    Pair x = s1, y = s2;
    int32_t i = k;
    for (; i + 1 < end; i += 2) {
        const Pair in0 = {inLeft[i], inRight[i]};
        const Pair in1 = {inLeft[i + 1], inRight[i + 1]};
        const Pair u1 = ab1 * in0 + b1 * in1;
        const Pair u2 = ab2 * in0 + b2 * in1;
        const Pair middle = a21 * x + a22 * y + b2 * in0;
        const Pair nextX = aa11 * x + (aa12 * y + u1);
        const Pair nextY = aa21 * x + (aa22 * y + u2);
        const Pair out0 = place(y + middle), out1 = place(middle + nextY);
        x = nextX;
        y = nextY;
        // Both outputs to single precision at once, then each side's two samples in one store.
        const Floats f0 = __builtin_convertvector(out0, Floats);
        const Floats f1 = __builtin_convertvector(out1, Floats);
        const Floats leftPair = __builtin_shufflevector(f0, f1, 0, 2);
        const Floats rightPair = __builtin_shufflevector(f0, f1, 1, 3);
        std::memcpy(left + i, &leftPair, sizeof leftPair);
        std::memcpy(right + i, &rightPair, sizeof rightPair);
    }
    // One step for an odd sample left over.
    for (; i < end; ++i) {
        const Pair in = {inLeft[i], inRight[i]};
        const Pair nextX = a11 * x + a12 * y + b1 * in;
        const Pair nextY = a21 * x + a22 * y + b2 * in;
        const Pair out = place(y + nextY);
        x = nextX;
        y = nextY;
        left[i] = static_cast<float>(out[0]);
        right[i] = static_cast<float>(out[1]);
    }
    s1 = x;
    s2 = y;
}

// Two voices whose sides are alike (a mono sample: both sides' inputs and memories the same
// bits), one lane each: the same arithmetic as runPeriod gives each side, so each voice's results
// are the bits it gets alone, at half the work (one lane per voice instead of two) and with the
// two voices' recurrences overlapping instead of each waiting on itself.
void runMonoPair(const LowpassFilter::Stereo& ioA, const LowpassFilter::Stereo& ioB, int32_t k,
                 int32_t end, const LowpassFilter::Coefficients& a,
                 const LowpassFilter::Coefficients& b, double gainA, double gainB, Pair& s1,
                 Pair& s2) {
    const float* inA = ioA.inLeft;
    const float* inB = ioB.inLeft;
    float* leftA = ioA.outLeft;
    float* rightA = ioA.outRight;
    float* leftB = ioB.outLeft;
    float* rightB = ioB.outRight;
    // Each side's output is y * direct + y * cross (the pan's factors, the mean's half and the
    // gain folded in), as runPeriod's placing comes to when both sides are alike.
    const double halfA = 0.5 * gainA, halfB = 0.5 * gainB;
    const Pair directLeft = {halfA * ioA.pan.leftToLeft, halfB * ioB.pan.leftToLeft};
    const Pair crossLeft = {halfA * ioA.pan.rightToLeft, halfB * ioB.pan.rightToLeft};
    const Pair directRight = {halfA * ioA.pan.rightToRight, halfB * ioB.pan.rightToRight};
    const Pair crossRight = {halfA * ioA.pan.leftToRight, halfB * ioB.pan.leftToRight};
    const Pair a11 = {a.a11, b.a11}, a12 = {a.a12, b.a12}, a21 = {a.a21, b.a21},
               a22 = {a.a22, b.a22}, b1 = {a.b1, b.b1}, b2 = {a.b2, b.b2};
    const Pair aa11 = {a.a11 * a.a11 + a.a12 * a.a21, b.a11 * b.a11 + b.a12 * b.a21};
    const Pair aa12 = {a.a11 * a.a12 + a.a12 * a.a22, b.a11 * b.a12 + b.a12 * b.a22};
    const Pair aa21 = {a.a21 * a.a11 + a.a22 * a.a21, b.a21 * b.a11 + b.a22 * b.a21};
    const Pair aa22 = {a.a21 * a.a12 + a.a22 * a.a22, b.a21 * b.a12 + b.a22 * b.a22};
    const Pair ab1 = {a.a11 * a.b1 + a.a12 * a.b2, b.a11 * b.b1 + b.a12 * b.b2};
    const Pair ab2 = {a.a21 * a.b1 + a.a22 * a.b2, b.a21 * b.b1 + b.a22 * b.b2};
    // Both voices' two samples to single precision at once, each voice's pair in one store.
    const auto store = [&](Pair p0, Pair p1, const Pair& direct, const Pair& cross, float* outA,
                           float* outB, int32_t i) {
        const Floats f0 = __builtin_convertvector(p0 * direct + p0 * cross, Floats);
        const Floats f1 = __builtin_convertvector(p1 * direct + p1 * cross, Floats);
        const Floats pairA = __builtin_shufflevector(f0, f1, 0, 2);
        const Floats pairB = __builtin_shufflevector(f0, f1, 1, 3);
        std::memcpy(outA + i, &pairA, sizeof pairA);
        std::memcpy(outB + i, &pairB, sizeof pairB);
    };
    Pair x = s1, y = s2;
    int32_t i = k;
    for (; i + 1 < end; i += 2) {
        const Pair in0 = {inA[i], inB[i]};
        const Pair in1 = {inA[i + 1], inB[i + 1]};
        const Pair u1 = ab1 * in0 + b1 * in1;
        const Pair u2 = ab2 * in0 + b2 * in1;
        const Pair middle = a21 * x + a22 * y + b2 * in0;
        const Pair nextX = aa11 * x + (aa12 * y + u1);
        const Pair nextY = aa21 * x + (aa22 * y + u2);
        const Pair out0 = y + middle, out1 = middle + nextY;
        x = nextX;
        y = nextY;
        store(out0, out1, directLeft, crossLeft, leftA, leftB, i);
        store(out0, out1, directRight, crossRight, rightA, rightB, i);
    }
    for (; i < end; ++i) {
        const Pair in = {inA[i], inB[i]};
        const Pair nextX = a11 * x + a12 * y + b1 * in;
        const Pair nextY = a21 * x + a22 * y + b2 * in;
        const Pair out = y + nextY;
        x = nextX;
        y = nextY;
        const Pair l = out * directLeft + out * crossLeft;
        const Pair r = out * directRight + out * crossRight;
        leftA[i] = static_cast<float>(l[0]);
        leftB[i] = static_cast<float>(l[1]);
        rightA[i] = static_cast<float>(r[0]);
        rightB[i] = static_cast<float>(r[1]);
    }
    s1 = x;
    s2 = y;
}

// A state that has died away to nothing is set to zero before it turns subnormal, where the
// arithmetic would crawl; one that is no longer finite (which the coefficients never lead to, but
// a non-finite input would) starts again from rest, so one bad sample cannot silence the voice
// for good.
bool settle(Pair& s1, Pair& s2) {
    constexpr double kTiny = 1e-30;
    bool finite = true;
    for (Pair* s : {&s1, &s2}) {
        for (int lane = 0; lane < 2; ++lane) {
            const double v = (*s)[lane];
            finite = finite && std::isfinite(v);
            if (std::fabs(v) < kTiny) {
                (*s)[lane] = 0.0;
            }
        }
    }
    if (!finite) {
        s1 = s2 = Pair{0.0, 0.0};
    }
    return finite;
}

} // namespace

void LowpassFilter::setResonance(float db) {
    const double peak = std::max(0.0f, db);
    q_ = std::pow(10.0, (peak - 3.01) / 20.0);
    gain_ = std::pow(10.0, -peak / 40.0);
    coefficientsCents_ = kUnset; // recomputed with the new resonance
    rest();
}

void LowpassFilter::rest() {
    s1_ = s2_ = {};
}

void LowpassFilter::setCutoff(float cents) {
    // The filter's cutoff stays within 1500 cents (20 Hz) and just below half the sample rate.
    const double hz = std::min(8.176 * std::exp2(std::clamp(cents, 1500.0f, 13500.0f) / 1200.0),
                               0.45 * sampleRate_);
    // The two integrators' states, each step taken by the trapezoidal rule: the step matrix is
    // (I - gM)^-1 (I + gM) for M = [-1/Q -1; 1 0], whose symmetric part is never positive, so its
    // norm is at most 1 for every cutoff and resonance, and no sequence of coefficients can make
    // the state grow. The response is the bilinear transform of 1 / (s^2 + s/Q + 1) at the cutoff.
    const double g = std::tan(std::numbers::pi * hz / sampleRate_);
    const double damping = 1.0 / q_;
    const double n = 1.0 + g * (g + damping);
    c_.a11 = (1.0 - g * g - g * damping) / n;
    c_.a12 = -2.0 * g / n;
    c_.a21 = 2.0 * g / n;
    c_.a22 = (1.0 - g * g + g * damping) / n;
    c_.b1 = 2.0 * g / n;
    c_.b2 = 2.0 * g * g / n;
    coefficientsCents_ = cents;
}

void LowpassFilter::process(const Stereo& io, int32_t from, int32_t to) {
    Pair s1 = {s1_[0], s1_[1]}, s2 = {s2_[0], s2_[1]};
    for (int32_t k = from; k < to;) {
        followCutoff(io.cutoff[k]);
        const int32_t end = std::min(to, k + kCoefficientPeriod);
        runPeriod(io, k, end, c_, gain_, s1, s2);
        if (!settle(s1, s2)) {
            ++resets_;
        }
        k = end;
    }
    s1_ = {s1[0], s1[1]};
    s2_ = {s2[0], s2[1]};
}

bool LowpassFilter::sidesAlike(const Stereo& io, int32_t from, int32_t to) const {
    return s1_[0] == s1_[1] && s2_[0] == s2_[1] &&
           std::memcmp(io.inLeft + from, io.inRight + from,
                       sizeof(float) * static_cast<size_t>(std::max(to - from, 0))) == 0;
}

void LowpassFilter::processTwoAlike(LowpassFilter& a, const Stereo& ioA, LowpassFilter& b,
                                    const Stereo& ioB, int32_t from, int32_t to) {
    Pair s1 = {a.s1_[0], b.s1_[0]}, s2 = {a.s2_[0], b.s2_[0]};
    for (int32_t k = from; k < to;) {
        a.followCutoff(ioA.cutoff[k]);
        b.followCutoff(ioB.cutoff[k]);
        const int32_t end = std::min(to, k + kCoefficientPeriod);
        runMonoPair(ioA, ioB, k, end, a.c_, b.c_, a.gain_, b.gain_, s1, s2);
        // Each voice's memory settled on its own, both its sides alike, as when filtered alone.
        for (const auto& [filter, lane] : {std::pair{&a, 0}, std::pair{&b, 1}}) {
            Pair v1 = {s1[lane], s1[lane]}, v2 = {s2[lane], s2[lane]};
            if (!settle(v1, v2)) {
                ++filter->resets_;
            }
            s1[lane] = v1[0];
            s2[lane] = v2[0];
        }
        k = end;
    }
    a.s1_ = {s1[0], s1[0]};
    a.s2_ = {s2[0], s2[0]};
    b.s1_ = {s1[1], s1[1]};
    b.s2_ = {s2[1], s2[1]};
}

void LowpassFilter::followCutoff(float cents) {
    if (std::fabs(cents - coefficientsCents_) > kCutoffTolerance) {
        setCutoff(cents);
    }
}

} // namespace plughost::voice
