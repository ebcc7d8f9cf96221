// 2^x in double precision for the player's phase increments, computed the same way on every
// platform and, where SSE2 is there, for two arguments at once with the same bits.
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// powerOfTwo of both lanes, bit for bit; both must lie within kFastRange. Written for few
// instructions: the pitch-modulated players call it for every output sample.
inline __m128d powerOfTwoBoth(__m128d x) {
    using namespace power;
    // Adding 1.5 * 2^52 rounds x * 256 to the nearest integer k (ties to even, as nearbyint) and
    // leaves k's two's complement in the low bits of the sum.
    const __m128d magic = _mm_set1_pd(0x1.8p52);
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(PowerOfTwoTable::kSteps)), magic);
    const __m128d k = _mm_sub_pd(shifted, magic);
    const __m128d r = _mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(1.0 / PowerOfTwoTable::kSteps)));
    const __m128i kBits = _mm_castpd_si128(shifted);
    const int32_t mask = PowerOfTwoTable::kSteps - 1;
    const int32_t i0 = _mm_cvtsi128_si32(kBits) & mask;
    const int32_t i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(kBits, 2)) & mask;
    const __m128d high =
        _mm_loadh_pd(_mm_load_sd(&powerOfTwoTable.high[i0]), &powerOfTwoTable.high[i1]);
    const __m128d low =
        _mm_loadh_pd(_mm_load_sd(&powerOfTwoTable.low[i0]), &powerOfTwoTable.low[i1]);
    __m128d fraction;
    tableTimesPower(high, low, r, fraction);
    // Times 2^octave (octave = k >> 8), added to the exponent field: k << 44 puts the octave's
    // bits there (the magic's own bits shift out), and the result stays a normal number.
    const __m128i octave = _mm_and_si128(
        _mm_slli_epi64(kBits, 44), _mm_set_epi32(int32_t(0xFFF00000), 0, int32_t(0xFFF00000), 0));
    return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(fraction), octave));
}
#endif

} // namespace sampler
