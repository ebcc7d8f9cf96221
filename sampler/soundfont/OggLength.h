// The length an Ogg stream states for itself, read from its pages without decoding: what the
// buffer for a compressed SoundFont's decoded samples is laid out from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sampler {

// The granule position (for Vorbis: the sample count) of the last page in [bytes, bytes + size)
// that gives one; 0 when no page does. Only a size hint: a damaged stream may decode to more or
// fewer samples, and the caller copes with either.
size_t oggStatedLength(const uint8_t* bytes, size_t size);

} // namespace sampler
