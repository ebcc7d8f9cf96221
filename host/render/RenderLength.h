// How long a render runs, decided once before it starts and kept to the frame by the render
// itself: at least the song to its end (and past its last message for the polyphony control's
// delayed note-offs), then until every voice has fallen silent, at most the tail after the last
// message (sooner when the song lets go of every note and the SoundFont's releases say when all
// is silent), never past --max-length. renderFramesAtMost (Render.h) sizes the output from it.
#pragma once

#include "host/render/Render.h"
#include "host/render/SoundfontVoicing.h"

#include <cstdint>

namespace plughost::render {

// The host time (in samples) of a time in seconds; times before the start count as 0.
uint64_t hostTime(double seconds, int32_t rate);

// How long a render runs: at least `minimum` frames (the song to its end, and past its last
// message for the module's delayed note-offs); then on until every voice has fallen silent, at
// most until `limit`, the tail after the last message (or sooner, when every voice is known to be
// silent by then); never past `maximum`. When the send effects still ring as the limit comes near,
// the render goes on until they fall silent, at most until `effectsLimit` (the limit and the
// effects' tail).
struct RenderSpan {
    uint64_t minimum = 0;
    uint64_t limit = 0;
    uint64_t effectsLimit = 0;
    uint64_t maximum = UINT64_MAX;
};

// The span of a render of `o` whose song's last message falls at host time `last`; `voicings`: the
// stack's SoundFonts', by file, when the host could read them (empty: the whole tail).
RenderSpan renderSpan(const RenderOptions& o, uint64_t last,
                      const std::vector<SoundfontVoicing>& voicings);

} // namespace plughost::render
