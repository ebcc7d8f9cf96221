// The four interpolation kinds of the sample player. Each computes one output value from the
// samples around a read position and its 24-bit fraction; where the player works four samples at a
// time (FourAtOnce.h) each also computes four values at four positions at once. Both forms do the
// same single-precision operations in the same order, so they agree bit for bit: the four-wide
// form puts one output sample in each lane instead of regrouping the sums.
#pragma once

#include "sampler/sound/FourAtOnce.h"
#include "sampler/sound/SincTable.h"

#include <cstdint>
#include <cstring>

namespace sampler::kernels {

// 16-bit samples come out at half scale: s * 2^-16.
inline constexpr float kSampleScale = 1.0f / 65536.0f;
inline constexpr float kLinearScale = 1.0f / 1099511627776.0f;  // 2^-40: 2^-24 fraction, 2^-16
inline constexpr float kFractionScale = 1.0f / 16777216.0f;     // 2^-24
inline constexpr float kSincBlendScale = 1.0f / 34359738368.0f; // 2^-35: 2^-19 blend, 2^-16

#if SAMPLER_FOUR_AT_ONCE
namespace four {

inline int32_t load32(const int16_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Each 32-bit lane holds two neighbouring 16-bit samples; splits them into the earlier and the
// later one, widened to floats. Shifts instead of shuffles: these loops are bound by the shuffle
// unit.
inline __m128 earlierOfPair(__m128i pairs) {
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
}
inline __m128 laterOfPair(__m128i pairs) {
    return _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
}

// Transposes four rows of four 32-bit lanes: afterwards row m holds lane m of every input row.
inline void transpose(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
    const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(low01, low23);
    r1 = _mm_unpackhi_epi64(low01, low23);
    r2 = _mm_unpacklo_epi64(high01, high23);
    r3 = _mm_unpackhi_epi64(high01, high23);
}

} // namespace four

// Four consecutive read positions with their fractions, as scalars (positions, table rows) and as
// one vector (the arithmetic). The vector is built in registers: reading back four scalar stores
// as one vector would stall on store forwarding.
struct FourSteps {
    const int16_t* at[4];
    uint32_t fraction[4];
    __m128i fractions;
};
#endif

struct Nearest {
    template <class R> static float value(const R& s, uint32_t, const SincTable*) {
        return s[0] * kSampleScale;
    }
#if SAMPLER_FOUR_AT_ONCE
    static __m128 fourValues(const FourSteps& steps, const SincTable*) {
        const int16_t* const* at = steps.at;
        const __m128i s = _mm_setr_epi32(at[0][0], at[1][0], at[2][0], at[3][0]);
        return _mm_mul_ps(_mm_cvtepi32_ps(s), _mm_set1_ps(kSampleScale));
    }
#endif
};

struct Linear {
    template <class R> static float value(const R& s, uint32_t f, const SincTable*) {
        const float a = static_cast<float>(0x1000000u - f) * s[0];
        const float b = static_cast<float>(f) * s[1];
        return (a + b) * kLinearScale;
    }
#if SAMPLER_FOUR_AT_ONCE
    static __m128 fourValues(const FourSteps& steps, const SincTable*) {
        const int16_t* const* at = steps.at;
        // s[0] in the low half of each lane, s[1] in the high half.
        const __m128i pairs = _mm_setr_epi32(four::load32(at[0]), four::load32(at[1]),
                                             four::load32(at[2]), four::load32(at[3]));
        const __m128 s0 = four::earlierOfPair(pairs);
        const __m128 s1 = four::laterOfPair(pairs);
        const __m128i f = steps.fractions;
        const __m128 rest = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(0x1000000), f));
        const __m128 a = _mm_mul_ps(rest, s0);
        const __m128 b = _mm_mul_ps(_mm_cvtepi32_ps(f), s1);
        return _mm_mul_ps(_mm_add_ps(a, b), _mm_set1_ps(kLinearScale));
    }
#endif
};

// The cubic a x^3 + (s[-1] - s[0] - a) x^2 + (s[1] - s[-1]) x + s[0] through s[0] and s[1].
struct Cubic {
    template <class R> static float value(const R& s, uint32_t f, const SincTable*) {
        const float x = static_cast<float>(f) * kFractionScale;
        const float sm1 = s[-1], s0 = s[0], s1 = s[1], s2 = s[2];
        return curve(sm1, s0, s1, s2, x);
    }
    // Written once for floats and for four lanes, so that both evaluate the same expression.
    template <class F> static F curve(F sm1, F s0, F s1, F s2, F x) {
        const F a = s2 - s1 - sm1 + s0;
        const F x2 = x * x;
        return ((sm1 - s0 - a + a * x) * x2 + (s1 - sm1) * x + s0) * F(kSampleScale);
    }
#if SAMPLER_FOUR_AT_ONCE
    static __m128 fourValues(const FourSteps& steps, const SincTable*) {
        const int16_t* const* at = steps.at;
        // Lane j: the pairs (s[-1], s[0]) and (s[1], s[2]) of position j.
        auto pairs = [&](int j) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[j] - 1));
        };
        const __m128i low01 = _mm_unpacklo_epi32(pairs(0), pairs(1));
        const __m128i low23 = _mm_unpacklo_epi32(pairs(2), pairs(3));
        const __m128i before = _mm_unpacklo_epi64(low01, low23); // (s[-1], s[0]) of each lane
        const __m128i after = _mm_unpackhi_epi64(low01, low23);  // (s[1], s[2])
        const Lanes x = Lanes(_mm_cvtepi32_ps(steps.fractions)) * Lanes(kFractionScale);
        return curve(Lanes(four::earlierOfPair(before)), Lanes(four::laterOfPair(before)),
                     Lanes(four::earlierOfPair(after)), Lanes(four::laterOfPair(after)), x)
            .v;
    }

private:
    // Four floats with the arithmetic the curve uses, each operator one SSE instruction.
    struct Lanes {
        __m128 v;
        explicit Lanes(__m128 value) : v(value) {}
        explicit Lanes(float value) : v(_mm_set1_ps(value)) {}
        friend Lanes operator+(Lanes a, Lanes b) { return Lanes(_mm_add_ps(a.v, b.v)); }
        friend Lanes operator-(Lanes a, Lanes b) { return Lanes(_mm_sub_ps(a.v, b.v)); }
        friend Lanes operator*(Lanes a, Lanes b) { return Lanes(_mm_mul_ps(a.v, b.v)); }
    };
#endif
};

// Eight taps from s[-3] to s[4], with the two neighbouring table phases blended linearly.
struct Sinc8 {
    template <class R> static float value(const R& s, uint32_t f, const SincTable* table) {
        const uint32_t r = f >> 19;
        const uint32_t w = f & 0x7FFFF;
        const float* t0 = table->rows[r];
        const float* t1 = table->rows[r + 1];
        float v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = s[k - 3];
        float a = t0[0] * v[0];
        float b = t1[0] * v[0];
        for (int k = 1; k < 8; ++k) {
            a += t0[k] * v[k];
            b += t1[k] * v[k];
        }
        return (static_cast<float>(0x80000u - w) * a + static_cast<float>(w) * b) * kSincBlendScale;
    }
#if SAMPLER_FOUR_AT_ONCE
    static __m128 fourValues(const FourSteps& steps, const SincTable* table) {
        const int16_t* const* at = steps.at;
        // v[k] of the four positions, lane j = position j.
        __m128 v[8];
        {
            // Lane m of position j holds the pair (s[2m-3], s[2m-2]); after the transpose row m
            // holds that pair of every position.
            auto pairs = [&](int j) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[j] - 3));
            };
            __m128i q[4] = {pairs(0), pairs(1), pairs(2), pairs(3)};
            four::transpose(q[0], q[1], q[2], q[3]);
            for (int m = 0; m < 4; ++m) {
                v[2 * m] = four::earlierOfPair(q[m]);
                v[2 * m + 1] = four::laterOfPair(q[m]);
            }
        }
        const __m128 a = weigh(table, steps.fraction, 0, v);
        const __m128 b = weigh(table, steps.fraction, 1, v);
        const __m128i w = _mm_and_si128(steps.fractions, _mm_set1_epi32(0x7FFFF));
        const __m128 wa = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(0x80000), w));
        const __m128 blended = _mm_add_ps(_mm_mul_ps(wa, a), _mm_mul_ps(_mm_cvtepi32_ps(w), b));
        return _mm_mul_ps(blended, _mm_set1_ps(kSincBlendScale));
    }

private:
    // The eight-tap sum of each lane with its own table row (its phase's row plus rowShift),
    // accumulated tap by tap as the single form does.
    static __m128 weigh(const SincTable* table, const uint32_t* fraction, uint32_t rowShift,
                        const __m128 v[8]) {
        const float* rows[4];
        for (int j = 0; j < 4; ++j)
            rows[j] = table->rows[(fraction[j] >> 19) + rowShift];
        __m128 sum = _mm_setzero_ps();
        for (int half = 0; half < 2; ++half) {
            __m128 c0 = _mm_loadu_ps(rows[0] + 4 * half);
            __m128 c1 = _mm_loadu_ps(rows[1] + 4 * half);
            __m128 c2 = _mm_loadu_ps(rows[2] + 4 * half);
            __m128 c3 = _mm_loadu_ps(rows[3] + 4 * half);
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3); // now c_k = tap 4*half+k of every lane's row
            const __m128 c[4] = {c0, c1, c2, c3};
            for (int k = 0; k < 4; ++k) {
                const __m128 product = _mm_mul_ps(c[k], v[4 * half + k]);
                sum = half == 0 && k == 0 ? product : _mm_add_ps(sum, product);
            }
        }
        return sum;
    }
#endif
};

} // namespace sampler::kernels
