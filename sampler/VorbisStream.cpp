/*
 * Decodes an in-memory Ogg Vorbis stream with stb_vorbis, appending the first channel's 16-bit
 * samples to the caller's vector. Each decoder owns a fixed workspace that every call hands to
 * stb_vorbis as its memory.
 */
#include "sampler/VorbisStream.h"

#include <algorithm>
#include <climits>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include "stb/stb_vorbis.h"

namespace sampler {

VorbisStreamDecoder::VorbisStreamDecoder()
    : workspace_(std::make_unique_for_overwrite<char[]>(kWorkspaceBytes)) {}

bool VorbisStreamDecoder::decode(const uint8_t* bytes, size_t size, size_t maxSamples,
                                 std::vector<int16_t>& out) {
    // The stream length is passed to stb_vorbis as an int, so larger inputs are refused.
    if (bytes == nullptr || size == 0 || size > size_t(INT_MAX)) {
        return false;
    }
    stb_vorbis_alloc workspace{workspace_.get(), int(kWorkspaceBytes)};
    int error = 0;
    stb_vorbis* stream = stb_vorbis_open_memory(bytes, int(size), &error, &workspace);
    if (stream == nullptr) {
        return false;
    }
    constexpr size_t kPiece = 4096;
    size_t decoded = 0;
    while (decoded < maxSamples) {
        // The output grows one piece at a time. For example, maxSamples 10000 asks for 4096, 4096,
        // then 1808.
        const size_t want = std::min(kPiece, maxSamples - decoded);
        const size_t at = out.size();
        out.resize(at + want);
        short* channel = out.data() + at;
        const int got = stb_vorbis_get_samples_short(stream, 1, &channel, int(want));
        // The vector is shrunk to the samples actually returned. A negative count adds nothing,
        // and the loop stops.
        out.resize(at + size_t(std::max(got, 0)));
        if (got <= 0) {
            break;
        }
        decoded += size_t(got);
    }
    stb_vorbis_close(stream);
    return true;
}

} // namespace sampler
