#include "host/voice/Lfo.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

Lfo::Lfo(const LfoSettings& settings, double sampleRate)
    : delayLeft_(static_cast<int64_t>(std::llround(std::max(0.0, settings.delay) * sampleRate))),
      increment_(settings.frequency / sampleRate) {}

double Lfo::value() const {
    if (delayLeft_ > 0) {
        return 0.0;
    }
    if (phase_ < 0.25) {
        return 4.0 * phase_;
    }
    return phase_ < 0.75 ? 2.0 - 4.0 * phase_ : 4.0 * phase_ - 4.0;
}

void Lfo::advance(int32_t samples) {
    const int64_t waiting = std::min<int64_t>(delayLeft_, samples);
    delayLeft_ -= waiting;
    phase_ += increment_ * static_cast<double>(samples - waiting);
    phase_ -= std::floor(phase_);
}

} // namespace plughost::voice
