#include "sampler/soundfont/VorbisStream.h"

#include "sampler/soundfont/VorbisHeaderCheck.h"

#include <algorithm>
#include <climits>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include "stb/stb_vorbis.h"

namespace sampler {

VorbisStreamDecoder::VorbisStreamDecoder()
    : workspace_(std::make_unique_for_overwrite<char[]>(kWorkspaceBytes)) {}

namespace {

// The stream opened with every allocation in the given workspace; null when it does not open.
stb_vorbis* openStream(const uint8_t* bytes, size_t size, char* workspace) {
    if (bytes == nullptr || size == 0 || size > size_t(INT_MAX) ||
        !vorbisCommentHeaderFits(bytes, size)) {
        return nullptr;
    }
    stb_vorbis_alloc alloc{workspace, int(VorbisStreamDecoder::kWorkspaceBytes)};
    int error = 0;
    return stb_vorbis_open_memory(bytes, int(size), &error, &alloc);
}

} // namespace

size_t VorbisStreamDecoder::statedLength(const uint8_t* bytes, size_t size) {
    stb_vorbis* stream = openStream(bytes, size, workspace_.get());
    if (stream == nullptr) {
        return 0;
    }
    const size_t length = stb_vorbis_stream_length_in_samples(stream);
    stb_vorbis_close(stream);
    return length;
}

bool VorbisStreamDecoder::decode(const uint8_t* bytes, size_t size, size_t maxSamples,
                                 PcmBuffer& out) {
    stb_vorbis* stream = openStream(bytes, size, workspace_.get());
    if (stream == nullptr) {
        return false;
    }
    constexpr size_t kPiece = 4096;
    size_t decoded = 0;
    while (decoded < maxSamples) {
        const size_t want = std::min(kPiece, maxSamples - decoded);
        const size_t at = out.size();
        short* channel = out.append(want);
        const int got = stb_vorbis_get_samples_short(stream, 1, &channel, int(want));
        out.truncate(at + size_t(std::max(got, 0)));
        if (got <= 0) {
            break;
        }
        decoded += size_t(got);
    }
    stb_vorbis_close(stream);
    return true;
}

} // namespace sampler
