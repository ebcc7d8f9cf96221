#include "sampler/soundfont/VorbisHeaderCheck.h"

#include <cstring>
#include <vector>

namespace sampler {

namespace {

constexpr size_t kPageHeaderSize = 27; // "OggS" up to and including the segment count
constexpr size_t kSegmentCountOffset = 26;
// The comment header is small in every real stream; a packet larger than this is not believed.
constexpr size_t kMaxCommentPacket = size_t(1) << 20;

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Collects the stream's second packet (index 1) from its pages; false when the pages end first.
bool secondPacket(const uint8_t* bytes, size_t size, std::vector<uint8_t>& packet) {
    int index = 0;
    size_t at = 0;
    while (at + kPageHeaderSize <= size) {
        if (std::memcmp(bytes + at, "OggS", 4) != 0) {
            return false;
        }
        const size_t segments = bytes[at + kSegmentCountOffset];
        const uint8_t* lacing = bytes + at + kPageHeaderSize;
        size_t data = at + kPageHeaderSize + segments;
        if (data > size) {
            return false;
        }
        for (size_t s = 0; s < segments; ++s) {
            const size_t length = lacing[s];
            if (data + length > size) {
                return false;
            }
            if (index == 1) {
                packet.insert(packet.end(), bytes + data, bytes + data + length);
                if (packet.size() > kMaxCommentPacket) {
                    return false;
                }
            }
            data += length;
            if (length < 255 && ++index > 1) {
                return true; // the second packet ended
            }
        }
        at = data;
    }
    return false;
}

} // namespace

bool vorbisCommentHeaderFits(const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> packet;
    if (bytes == nullptr || !secondPacket(bytes, size, packet)) {
        return false;
    }
    const size_t end = packet.size();
    if (end < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) {
        return false;
    }
    size_t at = 7;
    // Reads a length and steps over that many bytes; false when they are not in the packet.
    auto skipCounted = [&](uint32_t& length) {
        if (end - at < 4) {
            return false;
        }
        length = readU32(packet.data() + at);
        at += 4;
        if (length > end - at) {
            return false;
        }
        at += length;
        return true;
    };
    uint32_t vendor = 0;
    if (!skipCounted(vendor) || end - at < 4) {
        return false;
    }
    const uint32_t count = readU32(packet.data() + at);
    at += 4;
    if (count > (end - at) / 4) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!skipCounted(length)) {
            return false;
        }
    }
    return true;
}

} // namespace sampler
