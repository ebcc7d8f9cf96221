#include "sampler/sound/EightWideRuns.h"

#include "sampler/sound/InterpolationKernels.h"

namespace sampler {

#if SAMPLER_EIGHT_AT_ONCE

namespace {

using kernels::kFractionScale;
using kernels::kLinearScale;
using kernels::kSampleScale;
using kernels::kSincBlendScale;

constexpr uint32_t kFractionMask = 0xFFFFFF;

// Every function below is built for AVX2 on its own (SAMPLER_AVX2) and inlined only into others
// built so; nothing here is called from code built without it except through the table at the end.

// Eight consecutive read positions with their fractions, as scalars (positions, table rows) and
// as one vector (the arithmetic). Lane j holds position j.
struct EightSteps {
    const int16_t* at[8];
    uint32_t fraction[8];
    __m256i fractions;
};

// As four::earlierOfPair and four::laterOfPair, in eight lanes.
SAMPLER_AVX2 inline __m256 earlierOfPair(__m256i pairs) {
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
}
SAMPLER_AVX2 inline __m256 laterOfPair(__m256i pairs) {
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
}

// Positions 0..3 in the low 128 bits, 4..7 in the high: the 256-bit unpacks work within each
// half, so the four-wide regrouping carries over half by half.
SAMPLER_AVX2 inline __m256i halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
SAMPLER_AVX2 inline __m256 halves(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

struct NearestEight {
    SAMPLER_AVX2 static __m256 values(const EightSteps& steps, const SincTable*) {
        const int16_t* const* at = steps.at;
        const __m256i s = _mm256_setr_epi32(at[0][0], at[1][0], at[2][0], at[3][0], at[4][0],
                                            at[5][0], at[6][0], at[7][0]);
        return _mm256_mul_ps(_mm256_cvtepi32_ps(s), _mm256_set1_ps(kSampleScale));
    }
};

struct LinearEight {
    SAMPLER_AVX2 static __m256 values(const EightSteps& steps, const SincTable*) {
        const int16_t* const* at = steps.at;
        using kernels::four::load32;
        // s[0] in the low half of each lane, s[1] in the high half.
        const __m256i pairs =
            _mm256_setr_epi32(load32(at[0]), load32(at[1]), load32(at[2]), load32(at[3]),
                              load32(at[4]), load32(at[5]), load32(at[6]), load32(at[7]));
        const __m256 s0 = earlierOfPair(pairs);
        const __m256 s1 = laterOfPair(pairs);
        const __m256i f = steps.fractions;
        const __m256 rest = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(0x1000000), f));
        const __m256 a = _mm256_mul_ps(rest, s0);
        const __m256 b = _mm256_mul_ps(_mm256_cvtepi32_ps(f), s1);
        return _mm256_mul_ps(_mm256_add_ps(a, b), _mm256_set1_ps(kLinearScale));
    }
};

struct CubicEight {
    SAMPLER_AVX2 static __m256 values(const EightSteps& steps, const SincTable*) {
        const int16_t* const* at = steps.at;
        // Lane j: the pairs (s[-1], s[0]) and (s[1], s[2]) of position j.
        __m256i p[4];
        for (int j = 0; j < 4; ++j)
            p[j] = halves(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[j] - 1)),
                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[j + 4] - 1)));
        const __m256i low01 = _mm256_unpacklo_epi32(p[0], p[1]);
        const __m256i low23 = _mm256_unpacklo_epi32(p[2], p[3]);
        const __m256i before = _mm256_unpacklo_epi64(low01, low23); // (s[-1], s[0]) of each lane
        const __m256i after = _mm256_unpackhi_epi64(low01, low23);  // (s[1], s[2])
        const __m256 x =
            _mm256_mul_ps(_mm256_cvtepi32_ps(steps.fractions), _mm256_set1_ps(kFractionScale));
        const __m256 sm1 = earlierOfPair(before), s0 = laterOfPair(before);
        const __m256 s1 = earlierOfPair(after), s2 = laterOfPair(after);
        // Cubic::curve, operation for operation:
        // a = s2 - s1 - sm1 + s0; ((sm1 - s0 - a + a x) x^2 + (s1 - sm1) x + s0) * scale.
        const __m256 a = _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(s2, s1), sm1), s0);
        const __m256 x2 = _mm256_mul_ps(x, x);
        const __m256 cubicPart = _mm256_mul_ps(
            _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(sm1, s0), a), _mm256_mul_ps(a, x)), x2);
        const __m256 linearPart = _mm256_mul_ps(_mm256_sub_ps(s1, sm1), x);
        return _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(cubicPart, linearPart), s0),
                             _mm256_set1_ps(kSampleScale));
    }
};

struct Sinc8Eight {
    SAMPLER_AVX2 static __m256 values(const EightSteps& steps, const SincTable* table) {
        const int16_t* const* at = steps.at;
        // v[k] of the eight positions. Lane m of position j holds the pair (s[2m-3], s[2m-2]);
        // after the transpose (within each half) row m holds that pair of every position.
        __m256 v[8];
        {
            __m256i q[4];
            for (int j = 0; j < 4; ++j)
                q[j] = halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at[j] - 3)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[j + 4] - 3)));
            const __m256i low01 = _mm256_unpacklo_epi32(q[0], q[1]);
            const __m256i low23 = _mm256_unpacklo_epi32(q[2], q[3]);
            const __m256i high01 = _mm256_unpackhi_epi32(q[0], q[1]);
            const __m256i high23 = _mm256_unpackhi_epi32(q[2], q[3]);
            const __m256i rows[4] = {
                _mm256_unpacklo_epi64(low01, low23), _mm256_unpackhi_epi64(low01, low23),
                _mm256_unpacklo_epi64(high01, high23), _mm256_unpackhi_epi64(high01, high23)};
            for (int m = 0; m < 4; ++m) {
                v[2 * m] = earlierOfPair(rows[m]);
                v[2 * m + 1] = laterOfPair(rows[m]);
            }
        }
        const __m256 a = weigh(table, steps.fraction, 0, v);
        const __m256 b = weigh(table, steps.fraction, 1, v);
        const __m256i w = _mm256_and_si256(steps.fractions, _mm256_set1_epi32(0x7FFFF));
        const __m256 wa = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(0x80000), w));
        const __m256 blended =
            _mm256_add_ps(_mm256_mul_ps(wa, a), _mm256_mul_ps(_mm256_cvtepi32_ps(w), b));
        return _mm256_mul_ps(blended, _mm256_set1_ps(kSincBlendScale));
    }

private:
    // The eight-tap sum of each lane with its own table row (its phase's row plus rowShift),
    // accumulated tap by tap as the single form does.
    SAMPLER_AVX2 static __m256 weigh(const SincTable* table, const uint32_t* fraction,
                                     uint32_t rowShift, const __m256 v[8]) {
        const float* rows[8];
        for (int j = 0; j < 8; ++j)
            rows[j] = table->rows[(fraction[j] >> 19) + rowShift];
        __m256 sum = _mm256_setzero_ps();
        for (int half = 0; half < 2; ++half) {
            __m256 c[4];
            for (int j = 0; j < 4; ++j)
                c[j] =
                    halves(_mm_loadu_ps(rows[j] + 4 * half), _mm_loadu_ps(rows[j + 4] + 4 * half));
            // Transposed within each half: now tap[k] = tap 4*half+k of every lane's row.
            const __m256 low01 = _mm256_unpacklo_ps(c[0], c[1]);
            const __m256 low23 = _mm256_unpacklo_ps(c[2], c[3]);
            const __m256 high01 = _mm256_unpackhi_ps(c[0], c[1]);
            const __m256 high23 = _mm256_unpackhi_ps(c[2], c[3]);
            const __m256 tap[4] = {
                _mm256_shuffle_ps(low01, low23, 0x44), _mm256_shuffle_ps(low01, low23, 0xEE),
                _mm256_shuffle_ps(high01, high23, 0x44), _mm256_shuffle_ps(high01, high23, 0xEE)};
            for (int k = 0; k < 4; ++k) {
                const __m256 product = _mm256_mul_ps(tap[k], v[4 * half + k]);
                sum = half == 0 && k == 0 ? product : _mm256_add_ps(sum, product);
            }
        }
        return sum;
    }
};

// Eight steps at once, with the same arithmetic per lane as the loops' one-at-a-time emit.
template <class Kernel, bool Stereo, bool Add>
SAMPLER_AVX2 inline void emitEight(const EightWideRun& run, int32_t i, const EightSteps& steps) {
    const __m256 primary = Kernel::values(steps, run.sinc);
    __m256 l, r;
    if constexpr (Stereo) {
        EightSteps second = steps;
        for (const int16_t*& at : second.at)
            at += run.channelOffset;
        l = Kernel::values(second, run.sinc);
        r = primary;
    } else {
        l = _mm256_mul_ps(_mm256_set1_ps(run.leftGain), primary);
        r = _mm256_mul_ps(_mm256_set1_ps(run.rightGain), primary);
    }
    if constexpr (Add) {
        l = _mm256_add_ps(_mm256_loadu_ps(run.left + i), l);
        r = _mm256_add_ps(_mm256_loadu_ps(run.right + i), r);
    }
    _mm256_storeu_ps(run.left + i, l);
    _mm256_storeu_ps(run.right + i, r);
}

template <class Kernel, bool Stereo, bool Add>
SAMPLER_AVX2 int32_t fixedEight(EightWideRun& run, int32_t i, int32_t steps) {
    const uint32_t increment = run.increment;
    uint64_t sum = run.sum;
    // The fractions' low 32 bits are those of the sum, so they step in 32-bit lanes.
    __m256i multiples = _mm256_setzero_si256();
    {
        alignas(32) uint32_t m[8];
        for (uint32_t j = 0; j < 8; ++j)
            m[j] = (j + 1) * increment;
        multiples = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
    }
    const __m256i mask = _mm256_set1_epi32(static_cast<int32_t>(kFractionMask));
    EightSteps next;
    int32_t k = 0;
    for (; k + 8 <= steps; k += 8) {
        next.fractions = _mm256_and_si256(
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(sum)), multiples), mask);
        for (int j = 0; j < 8; ++j) {
            sum += increment;
            next.at[j] = run.pos + (sum >> 24);
            next.fraction[j] = static_cast<uint32_t>(sum) & kFractionMask;
        }
        emitEight<Kernel, Stereo, Add>(run, i + k, next);
    }
    run.sum = sum;
    return k;
}

template <class Kernel, bool Stereo, bool Add>
SAMPLER_AVX2 int32_t modulatedEight(EightWideRun& run, int32_t i, int32_t chunkEnd,
                                    const uint32_t* increments) {
    const int16_t* pos = run.pos;
    uint32_t phase = static_cast<uint32_t>(run.sum);
    EightSteps next;
    for (; i + 8 <= chunkEnd; increments += 8) {
        uint64_t sums[8];
        uint64_t sum = phase;
        for (int j = 0; j < 8; ++j)
            sums[j] = sum += increments[j];
        // Compared as a distance: no position is formed past the limit.
        if (static_cast<ptrdiff_t>(sum >> 24) >= run.limit - pos)
            break;
        for (int j = 0; j < 8; ++j) {
            next.at[j] = pos + (sums[j] >> 24);
            next.fraction[j] = static_cast<uint32_t>(sums[j]) & kFractionMask;
        }
        next.fractions = _mm256_and_si256(
            _mm256_setr_epi32(static_cast<int32_t>(sums[0]), static_cast<int32_t>(sums[1]),
                              static_cast<int32_t>(sums[2]), static_cast<int32_t>(sums[3]),
                              static_cast<int32_t>(sums[4]), static_cast<int32_t>(sums[5]),
                              static_cast<int32_t>(sums[6]), static_cast<int32_t>(sums[7])),
            _mm256_set1_epi32(static_cast<int32_t>(kFractionMask)));
        emitEight<Kernel, Stereo, Add>(run, i, next);
        pos = next.at[7];
        phase = next.fraction[7];
        run.increment = increments[7];
        i += 8;
    }
    run.pos = pos;
    run.sum = phase;
    return i;
}

template <class Kernel, bool Stereo, bool Add>
constexpr EightWideRoutines routines{&fixedEight<Kernel, Stereo, Add>,
                                     &modulatedEight<Kernel, Stereo, Add>};

template <class Kernel>
constexpr EightWideRoutines kernelRoutines[2][2] = {
    {routines<Kernel, false, false>, routines<Kernel, false, true>},
    {routines<Kernel, true, false>, routines<Kernel, true, true>}};

} // namespace

const EightWideRoutines eightWideRoutines[4][2][2] = {
    {kernelRoutines<NearestEight>[0][0], kernelRoutines<NearestEight>[0][1],
     kernelRoutines<NearestEight>[1][0], kernelRoutines<NearestEight>[1][1]},
    {kernelRoutines<LinearEight>[0][0], kernelRoutines<LinearEight>[0][1],
     kernelRoutines<LinearEight>[1][0], kernelRoutines<LinearEight>[1][1]},
    {kernelRoutines<CubicEight>[0][0], kernelRoutines<CubicEight>[0][1],
     kernelRoutines<CubicEight>[1][0], kernelRoutines<CubicEight>[1][1]},
    {kernelRoutines<Sinc8Eight>[0][0], kernelRoutines<Sinc8Eight>[0][1],
     kernelRoutines<Sinc8Eight>[1][0], kernelRoutines<Sinc8Eight>[1][1]},
};

#endif

} // namespace sampler
