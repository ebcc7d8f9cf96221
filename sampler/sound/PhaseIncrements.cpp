// The increments of a run of pitch values: four at a time in SSE2 (every x86-64 and our 32-bit
// builds) or, in x86-64 builds on a processor with AVX2, four at a time in one 256-bit register.
// Every form does the operations of phaseIncrement lane by lane, so all of them give the same bits.
#include "sampler/sound/Tuning.h"

#include "sampler/sound/CpuFeatures.h"
#include "sampler/sound/FourAtOnce.h"

namespace sampler {

namespace {

// Ahead of the four-wide loops: the rest, and anything after a pitch outside the fast range.
void incrementsOneAtATime(const float* pitch, int32_t n, float refPitch, float scale,
                          float rateRatio, uint32_t* out) {
    for (int32_t k = 0; k < n; ++k)
        out[k] = static_cast<uint32_t>(phaseIncrement(pitch[k], refPitch, scale, rateRatio));
}

#if SAMPLER_FOUR_AT_ONCE

// Returns how many leading values it did, a multiple of four.
int32_t incrementsSse2(const float* pitch, int32_t n, float refPitch, float scale, float rateRatio,
                       uint32_t* out) {
    const __m128 ref4 = _mm_set1_ps(refPitch), scale4 = _mm_set1_ps(scale);
    const __m128d ratio = _mm_set1_pd(rateRatio), phaseOne = _mm_set1_pd(kPhaseOne);
    const __m128d top = _mm_set1_pd(kMaxIncrement);
    const __m128d above = _mm_set1_pd(-power::kFastRange), below = _mm_set1_pd(power::kFastRange);
    auto inFastRange = [&](__m128d x) { // false for NaN
        return _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(x, above), _mm_cmplt_pd(x, below))) == 3;
    };
    // Clamped and truncated as phaseIncrement does: max gives 0 for NaN, min the top for infinity.
    auto increments = [&](__m128d x) {
        __m128d power;
        powerOfTwoLanes<2>(x, power);
        const __m128d step = _mm_mul_pd(_mm_mul_pd(power, ratio), phaseOne);
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(step, _mm_setzero_pd()), top));
    };
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 exponent = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(pitch + k), ref4), scale4);
        const __m128d first = _mm_cvtps_pd(exponent);
        const __m128d second = _mm_cvtps_pd(_mm_movehl_ps(exponent, exponent));
        if (!inFastRange(first) || !inFastRange(second))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_unpacklo_epi64(increments(first), increments(second)));
    }
    return k;
}

#endif

#if SAMPLER_EIGHT_AT_ONCE

SAMPLER_AVX2 int32_t incrementsAvx2(const float* pitch, int32_t n, float refPitch, float scale,
                                    float rateRatio, uint32_t* out) {
    const __m128 ref4 = _mm_set1_ps(refPitch), scale4 = _mm_set1_ps(scale);
    const __m256d ratio = _mm256_set1_pd(rateRatio), phaseOne = _mm256_set1_pd(kPhaseOne);
    const __m256d top = _mm256_set1_pd(kMaxIncrement);
    const __m256d above = _mm256_set1_pd(-power::kFastRange);
    const __m256d below = _mm256_set1_pd(power::kFastRange);
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 exponent = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(pitch + k), ref4), scale4);
        const __m256d x = _mm256_cvtps_pd(exponent);
        const __m256d inRange =
            _mm256_and_pd(_mm256_cmp_pd(x, above, _CMP_GT_OQ), _mm256_cmp_pd(x, below, _CMP_LT_OQ));
        if (_mm256_movemask_pd(inRange) != 15)
            break;
        __m256d power;
        powerOfTwoLanes<4>(x, power);
        const __m256d step = _mm256_mul_pd(_mm256_mul_pd(power, ratio), phaseOne);
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(step, _mm256_setzero_pd()), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_cvttpd_epi32(clamped));
    }
    return k;
}

#endif

} // namespace

bool incrementCodeAvailable(IncrementCode code) {
    return code == IncrementCode::Portable || processorHasAvx2();
}

void phaseIncrementsWith(IncrementCode code, const float* pitch, int32_t n, float refPitch,
                         float scale, float rateRatio, uint32_t* out) {
    int32_t done = 0;
#if SAMPLER_EIGHT_AT_ONCE
    if (code == IncrementCode::Avx2 && processorHasAvx2())
        done = incrementsAvx2(pitch, n, refPitch, scale, rateRatio, out);
    else
#endif
    {
#if SAMPLER_FOUR_AT_ONCE
        done = incrementsSse2(pitch, n, refPitch, scale, rateRatio, out);
#endif
    }
    (void)code;
    incrementsOneAtATime(pitch + done, n - done, refPitch, scale, rateRatio, out + done);
}

void phaseIncrements(const float* pitch, int32_t n, float refPitch, float scale, float rateRatio,
                     uint32_t* out) {
    phaseIncrementsWith(processorHasAvx2() ? IncrementCode::Avx2 : IncrementCode::Portable, pitch,
                        n, refPitch, scale, rateRatio, out);
}

} // namespace sampler
