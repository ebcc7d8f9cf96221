#include "sampler/soundfont/VorbisStream.h"

#include "sampler/soundfont/VorbisHeaderCheck.h"

#include <algorithm>
#include <climits>
#include <mutex>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include "stb/stb_vorbis.h"

namespace sampler {

VorbisStreamDecoder::VorbisStreamDecoder()
    : workspace_(std::make_unique_for_overwrite<char[]>(kWorkspaceBytes)) {}

namespace {

// Samples asked of the decoder at a time.
constexpr size_t kPiece = 4096;

// The decoder writes its one CRC table again at every open (the same values each time): opens on
// the load's several threads take turns, so those writes never meet. Decoding itself reads no
// table another open writes.
std::mutex& openTurns() {
    static std::mutex turns;
    return turns;
}

// The stream opened with every allocation in the given workspace; null when it does not open.
stb_vorbis* openStream(const uint8_t* bytes, size_t size, char* workspace) {
    if (bytes == nullptr || size == 0 || size > size_t(INT_MAX) ||
        !vorbisCommentHeaderFits(bytes, size)) {
        return nullptr;
    }
    stb_vorbis_alloc alloc{workspace, int(VorbisStreamDecoder::kWorkspaceBytes)};
    int error = 0;
    const std::lock_guard<std::mutex> turn(openTurns());
    return stb_vorbis_open_memory(bytes, int(size), &error, &alloc);
}

} // namespace

bool VorbisStreamDecoder::decode(const uint8_t* bytes, size_t size, size_t maxSamples,
                                 PcmBuffer& out) {
    stb_vorbis* stream = openStream(bytes, size, workspace_.get());
    if (stream == nullptr) {
        return false;
    }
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

size_t VorbisStreamDecoder::decodeInto(const uint8_t* bytes, size_t size, int16_t* out,
                                       size_t maxSamples) {
    stb_vorbis* stream = openStream(bytes, size, workspace_.get());
    if (stream == nullptr) {
        return 0;
    }
    size_t decoded = 0;
    while (decoded < maxSamples) {
        const size_t want = std::min(kPiece, maxSamples - decoded);
        short* channel = out + decoded;
        const int got = stb_vorbis_get_samples_short(stream, 1, &channel, int(want));
        if (got <= 0) {
            break;
        }
        decoded += size_t(got);
    }
    stb_vorbis_close(stream);
    return decoded;
}

} // namespace sampler
