#include "sampler/soundfont/CompressedSamples.h"

#include "sampler/soundfont/LargeBuffer.h"
#include "sampler/soundfont/PcmBuffer.h"
#include "sampler/soundfont/VorbisStream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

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

bool isCompressed(const SampleHeader& h) {
    return h.sampleType & kSampleCompressed;
}

class Decoder {
public:
    Decoder(const uint8_t* bytes, uint32_t byteCount)
        : bytes_(bytes), byteCount_(byteCount),
          budget_(
              std::min(kMaxTotalSamples, size_t(byteCount) * kSamplesPerByte + kFreeAllowance)) {}

    // Sizes the buffer from the lengths the streams state, so that the decoded samples are
    // written once, in place; a small margin covers streams that decode a little longer.
    void plan(const SoundfontData& data) {
        std::set<std::pair<uint32_t, uint32_t>> seen;
        size_t estimate = 0;
        for (uint32_t i = 0; i + 1 < data.shdrCount; ++i) {
            SampleHeader s;
            data.sampleHeader(i, s);
            if (!isCompressed(s)) {
                estimate += uncompressedRange(s.start, s.end).second;
            } else if (seen.insert({s.start, s.end}).second && inChunk(s.start, s.end)) {
                estimate += vorbis_.statedLength(bytes_ + s.start, s.end - s.start);
            }
            estimate = std::min(estimate, budget_) + kGuardSamples;
        }
        pcm_.reserve(estimate + estimate / 256 + 4096);
    }

    Placement compressed(uint32_t start, uint32_t end) {
        const auto key = std::make_pair(start, end);
        if (auto it = streams_.find(key); it != streams_.end()) {
            return it->second;
        }
        Placement placed{pcm_.size(), 0};
        if (inChunk(start, end) && room() > 0) {
            vorbis_.decode(bytes_ + start, end - start, room(), pcm_);
            placed.count = pcm_.size() - placed.start;
        }
        finish();
        streams_.emplace(key, placed);
        return placed;
    }

    Placement uncompressed(uint32_t start, uint32_t end) {
        const auto [from, count] = uncompressedRange(start, end);
        Placement placed{pcm_.size(), std::min(count, room())};
        const uint8_t* p = bytes_ + from * 2;
        int16_t* out = pcm_.append(placed.count);
        for (size_t i = 0; i < placed.count; ++i) {
            out[i] = int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
        }
        finish();
        return placed;
    }

    PcmBuffer& samples() { return pcm_; }

private:
    bool inChunk(uint32_t start, uint32_t end) const { return start < end && end <= byteCount_; }
    // First sample and count of an uncompressed sample, cut to the chunk.
    std::pair<size_t, size_t> uncompressedRange(uint32_t start, uint32_t end) const {
        const size_t available = byteCount_ / 2;
        const size_t from = std::min<size_t>(start, available);
        const size_t to = std::clamp<size_t>(end, from, available);
        return {from, to - from};
    }
    size_t room() const { return budget_ - std::min(budget_, pcm_.size()); }
    void finish() { pcm_.appendZeros(kGuardSamples); }

    const uint8_t* bytes_;
    uint32_t byteCount_;
    size_t budget_;
    VorbisStreamDecoder vorbis_;
    PcmBuffer pcm_;
    std::map<std::pair<uint32_t, uint32_t>, Placement> streams_;
};

} // namespace

bool hasCompressedSamples(const SoundfontData& data) {
    for (uint32_t i = 0; i < data.shdrCount; ++i) {
        SampleHeader header;
        if (data.sampleHeader(i, header) && isCompressed(header)) {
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
    decoder.plan(data);
    // The last header is the terminal record, not a sample: it keeps its values.
    for (uint32_t i = 0; i + 1 < data.shdrCount; ++i) {
        uint8_t* record = data.shdr.get() + size_t(i) * kShdrSize;
        SampleHeader s;
        data.sampleHeader(i, s);
        const Placement placed = isCompressed(s) ? decoder.compressed(s.start, s.end)
                                                 : decoder.uncompressed(s.start, s.end);
        // Loop points relative to the sample's start: as the file gives them when compressed,
        // and as they stood relative to the old start otherwise.
        const int64_t loopBase = isCompressed(s) ? 0 : int64_t(s.start);
        const int64_t newStart = int64_t(placed.start);
        putU32(record + kStartOffset, clampU32(newStart));
        putU32(record + kEndOffset, clampU32(newStart + int64_t(placed.count)));
        putU32(record + kStartLoopOffset, clampU32(newStart + int64_t(s.startLoop) - loopBase));
        putU32(record + kEndLoopOffset, clampU32(newStart + int64_t(s.endLoop) - loopBase));
        putU16(record + kTypeOffset, uint16_t(s.sampleType & ~kSampleCompressed));
    }
    // The decoded samples take the compressed chunk's place; the file image goes with it.
    data.smplCount = uint32_t(decoder.samples().size());
    data.smpl = decoder.samples().release();
    if (!data.smpl) {
        data.smpl = allocateBuffer(0);
    }
}

} // namespace sampler
