// Decoding of Ogg Vorbis streams held in memory, as compressed SoundFonts store each sample.
#pragma once

#include "sampler/soundfont/PcmBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sampler {

class VorbisStreamDecoder {
public:
    // Every allocation the decoder makes for a stream comes from one workspace of this size,
    // reused for each stream: a stream never allocates on the stack or from the heap, so a damaged
    // or hostile stream cannot ask for more. Real SoundFont streams need about a tenth of it.
    static constexpr size_t kWorkspaceBytes = size_t(2) << 20;

    VorbisStreamDecoder();

    // Appends the 16-bit samples of the stream's first channel to out, at most maxSamples of
    // them. Returns false when the stream does not open as Ogg Vorbis (nothing appended); a stream
    // that breaks off later keeps what decoded until then.
    bool decode(const uint8_t* bytes, size_t size, size_t maxSamples, PcmBuffer& out);

    // The same samples written to out[0, maxSamples): returns how many (0 when the stream does not
    // open). Whether the samples arrive in one call or in pieces, their values are the same.
    size_t decodeInto(const uint8_t* bytes, size_t size, int16_t* out, size_t maxSamples);

private:
    std::unique_ptr<char[]> workspace_;
};

} // namespace sampler
