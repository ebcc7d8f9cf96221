#include "sampler/soundfont/CompressedSamples.h"

#include "sampler/soundfont/LargeBuffer.h"
#include "sampler/soundfont/PcmBuffer.h"
#include "sampler/soundfont/VorbisStream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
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
                const auto [from, count] = uncompressedRange(s.start, s.end);
                if (count > 0) {
                    spans_.push_back({from, from + count, 0, 0, false});
                }
            } else if (seen.insert({s.start, s.end}).second && inChunk(s.start, s.end)) {
                estimate += vorbis_.statedLength(bytes_ + s.start, s.end - s.start);
            }
            estimate = std::min(estimate, budget_) + kGuardSamples;
        }
        mergeSpans();
        for (const Span& span : spans_) {
            estimate = std::min(estimate + (span.to - span.from), budget_) + kGuardSamples;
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

    // An uncompressed sample's samples are copied with the whole span of overlapping samples it
    // lies in, once for all the headers in that span: however many headers a file has, the
    // copies take no more than the chunk itself (plus the zeros after each span).
    Placement uncompressed(uint32_t start, uint32_t end) {
        const auto [from, count] = uncompressedRange(start, end);
        if (count == 0) {
            Placement placed{pcm_.size(), 0};
            finish();
            return placed;
        }
        // The span that holds [from, from + count): the last one starting at or before from.
        Span& span =
            *std::prev(std::upper_bound(spans_.begin(), spans_.end(), from,
                                        [](size_t at, const Span& s) { return at < s.from; }));
        if (!span.copied) {
            span.start = pcm_.size();
            span.count = std::min(span.to - span.from, room());
            const uint8_t* p = bytes_ + span.from * 2;
            int16_t* out = pcm_.append(span.count);
            for (size_t i = 0; i < span.count; ++i) {
                out[i] = int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
            }
            finish();
            span.copied = true;
        }
        const size_t offset = std::min(from - span.from, span.count);
        return {span.start + offset, std::min(count, span.count - offset)};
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
    // Sorts the uncompressed samples' spans and joins those that overlap. Samples that only
    // touch stay apart, each with its own zeros after it, as in an ordinary file.
    void mergeSpans() {
        std::sort(spans_.begin(), spans_.end(),
                  [](const Span& a, const Span& b) { return a.from < b.from; });
        std::vector<Span> merged;
        for (const Span& s : spans_) {
            if (!merged.empty() && s.from < merged.back().to) {
                merged.back().to = std::max(merged.back().to, s.to);
            } else {
                merged.push_back(s);
            }
        }
        spans_ = std::move(merged);
    }
    void finish() { pcm_.appendZeros(kGuardSamples); }

    const uint8_t* bytes_;
    uint32_t byteCount_;
    size_t budget_;
    VorbisStreamDecoder vorbis_;
    PcmBuffer pcm_;
    std::map<std::pair<uint32_t, uint32_t>, Placement> streams_;
    // Samples [from, to) of the chunk, and where they were copied once the first header asked.
    struct Span {
        size_t from, to;
        size_t start, count;
        bool copied;
    };
    std::vector<Span> spans_; // by from, none overlapping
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
