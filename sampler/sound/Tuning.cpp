/*
 * Maps the pitch and velocity inputs to key and velocity numbers, and works out the pitch-input
 * value at which a sample plays at its recorded rate.
 */
#include "sampler/sound/Tuning.h"

#include <cmath>

namespace sampler {

int keyFromPitch(float pitch) {
    // Adding 69.5 before the floor rounds to the nearest key: pitch 0.5 gives 69.5, floored to 69.
    const double key = std::floor((static_cast<double>(pitch) - 0.5) * 120.0 + 69.5);
    // Written so that NaN lands on 0 before any conversion.
    if (!(key > 0.0))
        return 0;
    if (key > 127.0)
        return 127;
    return static_cast<int>(key);
}

int velocityFromInput(float velocity) {
    const float scaled = velocity * 127.0f;
    // Negated so that a NaN velocity gives 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 127.0f)
        return 127;
    return static_cast<int>(scaled);
}

float referencePitch(const TuningSource& s) {
    const float keyPitch = static_cast<float>(s.key - 69) * kSemitone + 0.5f;
    const float cents = static_cast<float>(s.fineTune + s.pitchCorrection) * 0.01f;
    const float semitones =
        (cents + static_cast<float>(s.coarseTune)) + static_cast<float>(s.key - s.rootKey);
    // With no tuning and key equal to rootKey, this is just the key's own pitch.
    return keyPitch - semitones * kSemitone;
}

float pitchScale(int scaleTuning) {
    return static_cast<float>(scaleTuning) * 0.1f;
}

} // namespace sampler
