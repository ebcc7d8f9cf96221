// Note and rate arithmetic of the sample player: which key and velocity a note selects, the
// pitch-input value at which a sample plays at its recorded rate, and the phase increment.
#pragma once

#include "sampler/sound/PowerOfTwo.h"

#include <cmath>
#include <cstdint>

namespace sampler {

// 1/120 rounded to single precision: one semitone of the pitch input (0.1 per octave).
inline constexpr float kSemitone = 1.0f / 120.0f;

// The phase counts 2^-24 samples; this many make one sample.
inline constexpr double kPhaseOne = 16777216.0;

// The largest increment the phase arithmetic can carry: just under 128 samples per output sample.
inline constexpr int32_t kMaxIncrement = INT32_MAX;

// Key selected by a pitch-input value: 0.5 is key 69, 1/120 a semitone; nearest key, 0..127.
int keyFromPitch(float pitch);

// Velocity 0..127 from the 0..1 velocity input, truncated.
int velocityFromInput(float velocity);

// The generator values and sample-header fields the tuning depends on.
struct TuningSource {
    int key;             // the note's key
    int rootKey;         // overridingRootKey, or the sample's original pitch
    int fineTune;        // generator 52, cents
    int pitchCorrection; // the sample header's chPitchCorrection, cents
    int coarseTune;      // generator 51, semitones
};

// Pitch-input value at which the sample plays at its recorded rate.
float referencePitch(const TuningSource& source);

// scaleTuning (generator 56, cents per key) as the factor on the pitch distance.
float pitchScale(int scaleTuning);

// Phase step per output sample, in 2^-24 samples, for a pitch-input value: the power and the
// products in double precision, truncated. Clamped to 0..kMaxIncrement (a NaN pitch gives 0).
inline int32_t phaseIncrement(float pitch, float refPitch, float scale, float rateRatio) {
    const float exponent = (pitch - refPitch) * scale;
    const double step = powerOfTwo(static_cast<double>(exponent)) * rateRatio * kPhaseOne;
    if (!(step > 0.0))
        return 0;
    if (step >= static_cast<double>(kMaxIncrement))
        return kMaxIncrement;
    return static_cast<int32_t>(step);
}

// phaseIncrement of n pitch values at once, with the same results; the pitch-modulated render
// loops take the increments of a run of samples from here. Uses AVX2 where the processor has it.
void phaseIncrements(const float* pitch, int32_t n, float refPitch, float scale, float rateRatio,
                     uint32_t* out);

// The instruction sets phaseIncrements can run on; exposed so that each can be checked against the
// others on a processor that has them.
enum class IncrementCode { Portable, Avx2 };
bool incrementCodeAvailable(IncrementCode code);
void phaseIncrementsWith(IncrementCode code, const float* pitch, int32_t n, float refPitch,
                         float scale, float rateRatio, uint32_t* out);

} // namespace sampler
