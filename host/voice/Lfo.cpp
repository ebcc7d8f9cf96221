/*
 * Converts an LFO's settings to per-sample terms: the delay in whole samples and the phase step
 * per sample.
 */
#include "host/voice/Lfo.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

// At 48000 Hz, a 0.5 s delay waits 24000 samples and a negative delay waits none; 6 Hz steps the
// phase 0.000125 per sample.
Lfo::Lfo(const LfoSettings& settings, double sampleRate)
    : delayLeft_(static_cast<int64_t>(std::llround(std::max(0.0, settings.delay) * sampleRate))),
      increment_(settings.frequency / sampleRate) {}

} // namespace plughost::voice
