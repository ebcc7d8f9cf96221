// A triangle LFO: 0 for its delay, then from 0 up to +1, down to -1 and back, at its frequency.
// The voice reads its value once per control period and then advances it by the period (both
// inline: they run for every voice at every control step).
#pragma once

#include "host/voice/NoteVoicing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plughost::voice {

class Lfo {
public:
    Lfo() = default; // still at 0
    Lfo(const LfoSettings& settings, double sampleRate);

    // The value at the current sample, -1 .. 1.
    double value() const {
        if (delayLeft_ > 0) {
            return 0.0;
        }
        if (phase_ < 0.25) {
            return 4.0 * phase_;
        }
        return phase_ < 0.75 ? 2.0 - 4.0 * phase_ : 4.0 * phase_ - 4.0;
    }
    void advance(int32_t samples) {
        const int64_t waiting = std::min<int64_t>(delayLeft_, samples);
        delayLeft_ -= waiting;
        phase_ += increment_ * static_cast<double>(samples - waiting);
        phase_ -= std::floor(phase_);
    }
    // False for an LFO of frequency 0, which never leaves 0.
    bool moves() const { return increment_ != 0.0; }

private:
    int64_t delayLeft_ = 0; // samples
    double phase_ = 0.0;    // 0..1, 0 at the start: rising from 0
    double increment_ = 0.0;
};

} // namespace plughost::voice
