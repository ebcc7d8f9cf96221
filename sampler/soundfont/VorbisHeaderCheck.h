// A check of an Ogg Vorbis stream's comment header before the decoder reads it. The decoder takes
// the vendor length, the comment count and every comment length as the stream states them and
// sizes allocations from them with 32-bit arithmetic: a damaged stream can make those sizes wrap
// and the decoder write outside its workspace. A stream whose comment header does not fit in its
// own packet is refused here instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sampler {

// True when the stream's second packet is a Vorbis comment header whose vendor text, comment
// count and comments all lie inside that packet.
bool vorbisCommentHeaderFits(const uint8_t* bytes, size_t size);

} // namespace sampler
