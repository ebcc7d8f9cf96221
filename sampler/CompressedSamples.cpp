#include "sampler/CompressedSamples.h"

#include "sampler/LargeBuffer.h"
#include "sampler/VorbisStream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace sampler {

namespace {

constexpr size_t kGuardSamples = 46; // zeros after each sample, as the file format asks
// A stream decodes to at most this many samples per byte of the chunk (real files: about 2), and
// the whole to at most 2^30 samples, which a 32-bit host can still hold.
constexpr size_t kSamplesPerByte = 64;
constexpr size_t kMaxTotalSamples = size_t(1) << 30;
constexpr size_t kFreeAllowance = size_t(1) << 20;

constexpr size_t kStartOffset = 20, kEndOffset = 24, kStartLoopOffset = 28, kEndLoopOffset = 32,
                 kTypeOffset = 44;

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}
void putU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t clampU32(int64_t v) {
    return uint32_t(std::clamp<int64_t>(v, 0, int64_t(UINT32_MAX)));
}

// Where a sample's decoded samples lie in the new data.
struct Placement {
    size_t start = 0;
    size_t count = 0;
};

class Decoder {
public:
    Decoder(const uint8_t* bytes, uint32_t byteCount)
        : bytes(bytes), byteCount(byteCount),
          budget(std::min(kMaxTotalSamples, size_t(byteCount) * kSamplesPerByte + kFreeAllowance)) {
    }

    Placement compressed(uint32_t start, uint32_t end) {
        const auto key = std::make_pair(start, end);
        if (auto it = streams.find(key); it != streams.end()) {
            return it->second;
        }
        Placement placed{pcm.size(), 0};
        if (start < end && end <= byteCount && room() > 0) {
            vorbis.decode(bytes + start, end - start, room(), pcm);
            placed.count = pcm.size() - placed.start;
        }
        finish();
        streams.emplace(key, placed);
        return placed;
    }

    Placement uncompressed(uint32_t start, uint32_t end) {
        const size_t available = byteCount / 2;
        const size_t from = std::min<size_t>(start, available);
        const size_t to = std::clamp<size_t>(end, from, available);
        Placement placed{pcm.size(), std::min(to - from, room())};
        const uint8_t* p = bytes + from * 2;
        for (size_t i = 0; i < placed.count; ++i) {
            pcm.push_back(int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8)));
        }
        finish();
        return placed;
    }

    std::vector<int16_t> take() { return std::move(pcm); }

private:
    size_t room() const { return budget - std::min(budget, pcm.size()); }
    void finish() { pcm.insert(pcm.end(), kGuardSamples, 0); }

    const uint8_t* bytes;
    uint32_t byteCount;
    size_t budget;
    VorbisStreamDecoder vorbis;
    std::vector<int16_t> pcm;
    std::map<std::pair<uint32_t, uint32_t>, Placement> streams;
};

} // namespace

bool hasCompressedSamples(const SoundfontData& data) {
    for (uint32_t i = 0; i < data.shdrCount; ++i) {
        SampleHeader header;
        if (data.sampleHeader(i, header) && (header.sampleType & kSampleCompressed)) {
            return true;
        }
    }
    return false;
}

void decodeCompressedSamples(SoundfontData& data, uint32_t smplBytes) {
    if (!data.smpl) {
        smplBytes = 0;
    }
    Decoder decoder(data.smpl.get(), smplBytes);
    // The last header is the terminal record, not a sample: it keeps its values.
    for (uint32_t i = 0; i + 1 < data.shdrCount; ++i) {
        uint8_t* record = data.shdr.get() + size_t(i) * kShdrSize;
        const uint32_t start = getU32(record + kStartOffset);
        const uint32_t end = getU32(record + kEndOffset);
        const uint32_t startLoop = getU32(record + kStartLoopOffset);
        const uint32_t endLoop = getU32(record + kEndLoopOffset);
        const uint16_t type = uint16_t(record[kTypeOffset] | record[kTypeOffset + 1] << 8);
        const bool compressed = type & kSampleCompressed;
        const Placement placed =
            compressed ? decoder.compressed(start, end) : decoder.uncompressed(start, end);
        // Loop points relative to the sample's start: as the file gives them when compressed,
        // and as they stood relative to the old start otherwise.
        const int64_t loopBase = compressed ? 0 : int64_t(start);
        const int64_t newStart = int64_t(placed.start);
        putU32(record + kStartOffset, clampU32(newStart));
        putU32(record + kEndOffset, clampU32(newStart + int64_t(placed.count)));
        putU32(record + kStartLoopOffset, clampU32(newStart + int64_t(startLoop) - loopBase));
        putU32(record + kEndLoopOffset, clampU32(newStart + int64_t(endLoop) - loopBase));
        putU16(record + kTypeOffset, uint16_t(type & ~kSampleCompressed));
    }
    // The compressed chunk goes before the decoded copy is made, so the two large buffers never
    // coexist with the file image.
    std::vector<int16_t> pcm = decoder.take();
    data.smpl.reset();
    data.smplCount = uint32_t(pcm.size());
    data.smpl = allocateBuffer(pcm.size() * sizeof(int16_t));
    if (!pcm.empty()) {
        std::memcpy(data.smpl.get(), pcm.data(), pcm.size() * sizeof(int16_t));
    }
}

} // namespace sampler
