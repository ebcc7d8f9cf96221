/*
 * Starts from the NoteVoicing defaults and sets only the linear attack and release, a linear
 * release fall, an infinite cutoff and stopped LFOs.
 */
#include "host/voice/NoteVoicing.h"

#include <limits>

namespace plughost::voice {

NoteVoicing plainVoicing(double attackSeconds, double releaseSeconds) {
    NoteVoicing v;
    v.volume.attack = attackSeconds;
    v.volume.release = releaseSeconds;
    v.volume.releaseFall = Fall::Linear;
    v.cutoffCents = std::numeric_limits<double>::infinity();
    v.vibrato.frequency = 0.0;
    v.modulationLfo.frequency = 0.0;
    return v;
}

} // namespace plughost::voice
