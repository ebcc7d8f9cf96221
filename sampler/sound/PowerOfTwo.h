// 2^x in double precision for the player's phase increments, computed the same way on every
// platform and, where the player works four samples at a time, for two or four arguments at once
// with the same bits.
//
// The pitch-modulated players need one power per output sample and layer; a library call each
// time cost more than the interpolation itself. This one splits x into n + i/256 + r (|r| at most
// 1/512), takes 2^(i/256) from a table held as a double plus its remainder, and 2^r - 1 from a
// fifth-degree Taylor polynomial. Its error stays within about 2^-61 of the result before the final
// rounding, so it differs from a correctly rounded power in the last bit only when the exact value
// lies that close to a rounding boundary; the truncated increments it feeds never notice.
#pragma once

#include <cmath>
#include <cstdint>

#include "sampler/sound/FourAtOnce.h"

namespace sampler {

struct PowerOfTwoTable {
    static constexpr int kSteps = 256; // table entries per octave
    double high[kSteps];               // 2^(i/256) rounded to double
    double low[kSteps];                // 2^(i/256) - high[i]
};

// Filled when the library loads.
extern const PowerOfTwoTable powerOfTwoTable;

namespace power {

// Arguments below this magnitude take the fast path; others (and NaN) go to std::exp2, whose
// results there are 0, infinity or far beyond any increment.
inline constexpr double kFastRange = 1000.0;

// ln 2 ^ k / k!, the Taylor coefficients of 2^r - 1.
inline constexpr double kC1 = 0x1.62e42fefa39efp-1;
inline constexpr double kC2 = 0x1.ebfbdff82c58fp-3;
inline constexpr double kC3 = 0x1.c6b08d704a0c0p-5;
inline constexpr double kC4 = 0x1.3b2ab6fba4e77p-7;
inline constexpr double kC5 = 0x1.5d87fe78a6731p-10;

// 2^(i/256 + r) from the table entry of i (high, low) and r: for a double or a vector of
// doubles, whose operators work lane by lane, so that every width evaluates the same expression.
// By reference: a wide vector passed by value would change the calling convention in code built
// without AVX.
template <class V>
[[gnu::always_inline]] inline void tableTimesPower(const V& high, const V& low, const V& r,
                                                   V& result) {
    const V p = r * (kC1 + r * (kC2 + r * (kC3 + r * (kC4 + r * kC5))));
    result = high + (high * p + low);
}

} // namespace power

inline double powerOfTwo(double x) {
    using namespace power;
    if (!(std::fabs(x) < kFastRange))
        return std::exp2(x);
    const double k = std::nearbyint(x * PowerOfTwoTable::kSteps);
    const double r = x - k * (1.0 / PowerOfTwoTable::kSteps); // exact for x from a float
    const int32_t ki = static_cast<int32_t>(k);
    const int32_t index = ki & (PowerOfTwoTable::kSteps - 1);
    const int32_t octave = (ki - index) / PowerOfTwoTable::kSteps;
    double fraction;
    tableTimesPower(powerOfTwoTable.high[index], powerOfTwoTable.low[index], r, fraction);
    return std::ldexp(fraction, octave);
}

#if SAMPLER_FOUR_AT_ONCE
// Doubles and their bits in two or four lanes (GCC vector types, whose operators work lane by
// lane). The four-lane form is used only inside code built for AVX2.
template <int N> struct PowerLanes;
template <> struct PowerLanes<2> {
    typedef double Values __attribute__((vector_size(16)));
    typedef int64_t Bits __attribute__((vector_size(16)));
};
template <> struct PowerLanes<4> {
    typedef double Values __attribute__((vector_size(32)));
    typedef int64_t Bits __attribute__((vector_size(32)));
};

// powerOfTwo of every lane, bit for bit; every lane must lie within kFastRange. One body for every
// width (the SSE2 increments use two lanes, the AVX2 ones four), written for few instructions:
// the pitch-modulated players call it for every output sample. By reference, as tableTimesPower.
template <int N>
[[gnu::always_inline]] inline void powerOfTwoLanes(const typename PowerLanes<N>::Values& x,
                                                   typename PowerLanes<N>::Values& result) {
    using namespace power;
    using Values = typename PowerLanes<N>::Values;
    using Bits = typename PowerLanes<N>::Bits;
    // Adding 1.5 * 2^52 rounds x * 256 to the nearest integer k (ties to even, as nearbyint) and
    // leaves k's two's complement in the low bits of the sum.
    constexpr double kMagic = 0x1.8p52;
    const Values shifted = x * static_cast<double>(PowerOfTwoTable::kSteps) + kMagic;
    const Values k = shifted - kMagic;
    const Values r = x - k * (1.0 / PowerOfTwoTable::kSteps);
    const Bits kBits = (Bits)shifted;
    Values high, low;
    for (int lane = 0; lane < N; ++lane) {
        const int32_t index = static_cast<int32_t>(kBits[lane]) & (PowerOfTwoTable::kSteps - 1);
        high[lane] = powerOfTwoTable.high[index];
        low[lane] = powerOfTwoTable.low[index];
    }
    Values fraction;
    tableTimesPower(high, low, r, fraction);
    // Times 2^octave (octave = k >> 8), added to the exponent field: k << 44 puts the octave's
    // bits there (the magic's own bits shift out), and the result stays a normal number.
    const Bits exponentField = Bits{} + static_cast<int64_t>(0xFFF0000000000000ull);
    result = (Values)((Bits)fraction + ((kBits << 44) & exponentField));
}
#endif

} // namespace sampler
