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

// Voices whose sides are alike (a mono sample: both sides' inputs and memories the same bits),
// one lane each: the same arithmetic as runPeriod gives each side, so each voice's results are
// the bits it gets alone, at a fraction of the work (one lane per voice instead of two) and with
// the voices' recurrences overlapping instead of each waiting on itself. Lanes: N doubles.
template <int N> struct MonoLanes;
template <> struct MonoLanes<2> {
    using Doubles = double __attribute__((vector_size(16)));
    using Singles = float __attribute__((vector_size(8)));
};
template <> struct MonoLanes<4> {
    using Doubles = double __attribute__((vector_size(32)));
    using Singles = float __attribute__((vector_size(16)));
};

template <int N>
[[gnu::always_inline]] inline void runMono(const LowpassFilter::Stereo* const* io, int32_t k,
                                           int32_t end, const LowpassFilter::Coefficients* const* c,
                                           const double* gain, typename MonoLanes<N>::Doubles& s1,
                                           typename MonoLanes<N>::Doubles& s2) {
    using Lanes = typename MonoLanes<N>::Doubles;
    using Singles = typename MonoLanes<N>::Singles;
    const float* in[N];
    float* left[N];
    float* right[N];
    // Each side's output is y * direct + y * cross (the pan's factors, the mean's half and the
    // gain folded in), as runPeriod's placing comes to when both sides are alike.
    Lanes directLeft, crossLeft, directRight, crossRight;
    Lanes a11, a12, a21, a22, b1, b2, aa11, aa12, aa21, aa22, ab1, ab2;
    for (int v = 0; v < N; ++v) {
        in[v] = io[v]->inLeft;
        left[v] = io[v]->outLeft;
        right[v] = io[v]->outRight;
        const double half = 0.5 * gain[v];
        directLeft[v] = half * io[v]->pan.leftToLeft;
        crossLeft[v] = half * io[v]->pan.rightToLeft;
        directRight[v] = half * io[v]->pan.rightToRight;
        crossRight[v] = half * io[v]->pan.leftToRight;
        const LowpassFilter::Coefficients& x = *c[v];
        a11[v] = x.a11, a12[v] = x.a12, a21[v] = x.a21, a22[v] = x.a22, b1[v] = x.b1;
        b2[v] = x.b2;
        aa11[v] = x.a11 * x.a11 + x.a12 * x.a21;
        aa12[v] = x.a11 * x.a12 + x.a12 * x.a22;
        aa21[v] = x.a21 * x.a11 + x.a22 * x.a21;
        aa22[v] = x.a21 * x.a12 + x.a22 * x.a22;
        ab1[v] = x.a11 * x.b1 + x.a12 * x.b2;
        ab2[v] = x.a21 * x.b1 + x.a22 * x.b2;
    }
    // Vectors pass to these helpers by reference and they are inlined: a vector wider than
    // SSE's passed by value between the AVX form and code built without AVX would not agree on
    // where it travels.
    const auto input = [&](int32_t i, Lanes & x) __attribute__((always_inline)) {
        for (int v = 0; v < N; ++v) {
            x[v] = in[v][i];
        }
    };
    // Every voice's two samples to single precision at once, each voice's pair in one store.
    const auto store = [&](const Lanes& p0, const Lanes& p1, const Lanes& direct,
                           const Lanes& cross, float* const* out, int32_t i)
        __attribute__((always_inline)) {
        const Singles f0 = __builtin_convertvector(p0 * direct + p0 * cross, Singles);
        const Singles f1 = __builtin_convertvector(p1 * direct + p1 * cross, Singles);
        for (int v = 0; v < N; ++v) {
            const float pair[2] = {f0[v], f1[v]};
            std::memcpy(out[v] + i, pair, sizeof pair);
        }
    };
    Lanes x = s1, y = s2;
    int32_t i = k;
    for (; i + 1 < end; i += 2) {
        Lanes in0, in1;
        input(i, in0);
        input(i + 1, in1);
        const Lanes u1 = ab1 * in0 + b1 * in1;
        const Lanes u2 = ab2 * in0 + b2 * in1;
        const Lanes middle = a21 * x + a22 * y + b2 * in0;
        const Lanes nextX = aa11 * x + (aa12 * y + u1);
        const Lanes nextY = aa21 * x + (aa22 * y + u2);
        const Lanes out0 = y + middle, out1 = middle + nextY;
        x = nextX;
        y = nextY;
        store(out0, out1, directLeft, crossLeft, left, i);
        store(out0, out1, directRight, crossRight, right, i);
    }
    for (; i < end; ++i) {
        Lanes in0;
        input(i, in0);
        const Lanes nextX = a11 * x + a12 * y + b1 * in0;
        const Lanes nextY = a21 * x + a22 * y + b2 * in0;
        const Lanes out = y + nextY;
        x = nextX;
        y = nextY;
        const Lanes l = out * directLeft + out * crossLeft;
        const Lanes r = out * directRight + out * crossRight;
        for (int v = 0; v < N; ++v) {
            left[v][i] = static_cast<float>(l[v]);
            right[v][i] = static_cast<float>(r[v]);
        }
    }
    s1 = x;
    s2 = y;
}

// The four-voice form in AVX's 256-bit registers where the processor has them (the same
// operations, no fused multiply-add: the bits do not change), else in SSE2's halves.
[[gnu::target("avx")]] void runMonoFourAvx(const LowpassFilter::Stereo* const* io, int32_t k,
                                           int32_t end, const LowpassFilter::Coefficients* const* c,
                                           const double* gain, MonoLanes<4>::Doubles& s1,
                                           MonoLanes<4>::Doubles& s2) {
    runMono<4>(io, k, end, c, gain, s1, s2);
}
void runMonoFourPlain(const LowpassFilter::Stereo* const* io, int32_t k, int32_t end,
                      const LowpassFilter::Coefficients* const* c, const double* gain,
                      MonoLanes<4>::Doubles& s1, MonoLanes<4>::Doubles& s2) {
    runMono<4>(io, k, end, c, gain, s1, s2);
}
void runMonoTwo(const LowpassFilter::Stereo* const* io, int32_t k, int32_t end,
                const LowpassFilter::Coefficients* const* c, const double* gain,
                MonoLanes<2>::Doubles& s1, MonoLanes<2>::Doubles& s2) {
    runMono<2>(io, k, end, c, gain, s1, s2);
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

template <int N>
void LowpassFilter::processAlike(LowpassFilter* const* filters, const Stereo* const* io,
                                 int32_t from, int32_t to) {
    using Lanes = typename MonoLanes<N>::Doubles;
    Lanes s1, s2;
    const Coefficients* c[N];
    double gain[N];
    for (int v = 0; v < N; ++v) {
        s1[v] = filters[v]->s1_[0];
        s2[v] = filters[v]->s2_[0];
        c[v] = &filters[v]->c_;
    }
    static const bool avx = __builtin_cpu_supports("avx");
    for (int32_t k = from; k < to;) {
        for (int v = 0; v < N; ++v) {
            filters[v]->followCutoff(io[v]->cutoff[k]);
            gain[v] = filters[v]->gain_;
        }
        const int32_t end = std::min(to, k + kCoefficientPeriod);
        if constexpr (N == 4) {
            (avx ? runMonoFourAvx : runMonoFourPlain)(io, k, end, c, gain, s1, s2);
        } else {
            runMonoTwo(io, k, end, c, gain, s1, s2);
        }
        // Each voice's memory settled on its own, both its sides alike, as when filtered alone.
        for (int v = 0; v < N; ++v) {
            Pair v1 = {s1[v], s1[v]}, v2 = {s2[v], s2[v]};
            if (!settle(v1, v2)) {
                ++filters[v]->resets_;
            }
            s1[v] = v1[0];
            s2[v] = v2[0];
        }
        k = end;
    }
    for (int v = 0; v < N; ++v) {
        filters[v]->s1_ = {s1[v], s1[v]};
        filters[v]->s2_ = {s2[v], s2[v]};
    }
}

void LowpassFilter::processTwoAlike(LowpassFilter& a, const Stereo& ioA, LowpassFilter& b,
                                    const Stereo& ioB, int32_t from, int32_t to) {
    LowpassFilter* const filters[2] = {&a, &b};
    const Stereo* const io[2] = {&ioA, &ioB};
    processAlike<2>(filters, io, from, to);
}

void LowpassFilter::processFourAlike(LowpassFilter* const* filters, const Stereo* const* io,
                                     int32_t from, int32_t to) {
    processAlike<4>(filters, io, from, to);
}

void LowpassFilter::followCutoff(float cents) {
    if (std::fabs(cents - coefficientsCents_) > kCutoffTolerance) {
        setCutoff(cents);
    }
}

} // namespace plughost::voice
