// Decoding of one Ogg Vorbis stream held in memory, as compressed SoundFonts store each sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sampler {

// Appends the 16-bit samples of the stream's first channel to out, at most maxSamples of them.
// Returns false when the stream does not open as Ogg Vorbis (nothing appended); a stream that
// breaks off later keeps what decoded until then.
bool decodeVorbisStream(const uint8_t* bytes, size_t size, size_t maxSamples,
                        std::vector<int16_t>& out);

} // namespace sampler
