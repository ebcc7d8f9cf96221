#include "sampler/soundfont/CompressedSamples.h"

#include "sampler/soundfont/ImageRelease.h"
#include "sampler/soundfont/LargeBuffer.h"
#include "sampler/soundfont/OggLength.h"
#include "sampler/soundfont/PcmBuffer.h"
#include "sampler/soundfont/StreamJobs.h"
#include "sampler/soundfont/VorbisStream.h"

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
// A stream may decode a little past the length its last page states (the last block's samples
// past it, in some real files): each slot has this much room more. What is left over is given back
// once the samples have moved down.
constexpr size_t kSlotSlack = 2048;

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

bool isCompressed(const SampleHeader& h) {
    return h.sampleType & kSampleCompressed;
}

void copySamples(const uint8_t* from, size_t count, int16_t* out) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = int16_t(uint16_t(from[2 * i] | from[2 * i + 1] << 8));
    }
}

// Where a sample's decoded samples lie in the new data.
struct Placement {
    size_t start = 0;
    size_t count = 0;
};

// The sample chunk as the headers see it: its distinct streams in the order the headers first
// name them, and the spans of its samples stored uncompressed (overlapping samples joined).
class ChunkContents {
public:
    ChunkContents(const SoundfontData& data, const uint8_t* bytes, uint32_t byteCount)
        : bytes_(bytes), byteCount_(byteCount),
          budget_(
              std::min(kMaxTotalSamples, size_t(byteCount) * kSamplesPerByte + kFreeAllowance)) {
        for (uint32_t i = 0; i + 1 < data.shdrCount; ++i) {
            SampleHeader s;
            data.sampleHeader(i, s);
            if (!isCompressed(s)) {
                const auto [from, count] = uncompressedRange(s.start, s.end);
                if (count > 0) {
                    spans_.push_back({from, from + count});
                }
            } else if (streamIndex_.try_emplace({s.start, s.end}, streams_.size()).second) {
                streams_.push_back({s.start, s.end, inChunk(s.start, s.end)});
            }
        }
        mergeSpans();
    }

    struct Stream {
        uint32_t start, end; // bytes of the chunk
        bool inChunk;        // one that lies outside decodes to nothing
    };
    struct Span {
        size_t from, to; // samples of the chunk
    };

    const uint8_t* bytes() const { return bytes_; }
    size_t budget() const { return budget_; }
    const std::vector<Stream>& streams() const { return streams_; }
    const std::vector<Span>& spans() const { return spans_; }
    // The stream of a compressed sample: its index in streams().
    size_t streamOf(uint32_t start, uint32_t end) const { return streamIndex_.at({start, end}); }
    // First sample and count of an uncompressed sample, cut to the chunk.
    std::pair<size_t, size_t> uncompressedRange(uint32_t start, uint32_t end) const {
        const size_t available = byteCount_ / 2;
        const size_t from = std::min<size_t>(start, available);
        const size_t to = std::clamp<size_t>(end, from, available);
        return {from, to - from};
    }
    // The span that holds an uncompressed sample starting at from: the last one starting there
    // or before.
    size_t spanOf(size_t from) const {
        return size_t(std::upper_bound(spans_.begin(), spans_.end(), from,
                                       [](size_t at, const Span& s) { return at < s.from; }) -
                      spans_.begin()) -
               1;
    }

private:
    bool inChunk(uint32_t start, uint32_t end) const { return start < end && end <= byteCount_; }
    // Sorts the spans and joins those that overlap. Samples that only touch stay apart, each with
    // its own zeros after it, as in an ordinary file.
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

    const uint8_t* bytes_;
    uint32_t byteCount_;
    size_t budget_;
    std::vector<Stream> streams_;
    std::map<std::pair<uint32_t, uint32_t>, size_t> streamIndex_;
    std::vector<Span> spans_; // by from, none overlapping
};

// What a walk over the headers does with the samples it lays out; the walk itself only counts.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Puts at most room samples of a stream at sample position at; returns how many.
    virtual size_t stream(size_t index, size_t room, size_t at) = 0;
    // Puts count samples of a span, from its first, at at.
    virtual void span(size_t index, size_t count, size_t at) = 0;
    // Puts the zeros that follow a sample at at.
    virtual void zeros(size_t at) = 0;
};

// One pass over the sample headers in their order, laying out the new sample data: each sample
// in turn, followed by its zeros, a stream or a span only where a header names it first. The
// whole is kept within the chunk's budget: a sample gets at most the room left.
class SampleWalk {
public:
    SampleWalk(const SoundfontData& data, const ChunkContents& chunk, SampleSink& sink)
        : chunk_(chunk), sink_(sink), streamPlaced_(chunk.streams().size()),
          streamSeen_(chunk.streams().size(), false), spanPlaced_(chunk.spans().size()),
          spanSeen_(chunk.spans().size(), false) {
        for (uint32_t i = 0; i + 1 < data.shdrCount; ++i) {
            SampleHeader s;
            data.sampleHeader(i, s);
            placements_.push_back(isCompressed(s) ? compressed(s.start, s.end)
                                                  : uncompressed(s.start, s.end));
        }
    }

    // Each header's samples but the terminal one's, in header order.
    const std::vector<Placement>& placements() const { return placements_; }
    size_t total() const { return total_; }

private:
    Placement compressed(uint32_t start, uint32_t end) {
        const size_t index = chunk_.streamOf(start, end);
        if (streamSeen_[index]) {
            return streamPlaced_[index];
        }
        Placement placed{total_, 0};
        if (chunk_.streams()[index].inChunk) {
            placed.count = sink_.stream(index, room(), total_);
            total_ += placed.count;
        }
        finish();
        streamSeen_[index] = true;
        streamPlaced_[index] = placed;
        return placed;
    }

    // An uncompressed sample's samples are copied with the whole span of overlapping samples it
    // lies in, once for all the headers in that span: however many headers a file has, the
    // copies take no more than the chunk itself (plus the zeros after each span).
    Placement uncompressed(uint32_t start, uint32_t end) {
        const auto [from, count] = chunk_.uncompressedRange(start, end);
        if (count == 0) {
            Placement placed{total_, 0};
            finish();
            return placed;
        }
        const size_t index = chunk_.spanOf(from);
        const ChunkContents::Span& span = chunk_.spans()[index];
        Placement& spanPlaced = spanPlaced_[index];
        if (!spanSeen_[index]) {
            spanPlaced = {total_, std::min(span.to - span.from, room())};
            sink_.span(index, spanPlaced.count, total_);
            total_ += spanPlaced.count;
            finish();
            spanSeen_[index] = true;
        }
        const size_t offset = std::min(from - span.from, spanPlaced.count);
        return {spanPlaced.start + offset, std::min(count, spanPlaced.count - offset)};
    }

    size_t room() const { return chunk_.budget() - std::min(chunk_.budget(), total_); }
    void finish() {
        sink_.zeros(total_);
        total_ += kGuardSamples;
    }

    const ChunkContents& chunk_;
    SampleSink& sink_;
    size_t total_ = 0;
    std::vector<Placement> streamPlaced_;
    std::vector<bool> streamSeen_;
    std::vector<Placement> spanPlaced_;
    std::vector<bool> spanSeen_;
    std::vector<Placement> placements_;
};

// The first walk: every stream gets the length its last page states (within the room left), a
// slot in the buffer the streams are then decoded into at once.
class SlotSink : public SampleSink {
public:
    explicit SlotSink(const ChunkContents& chunk) : chunk_(chunk), slots_(chunk.streams().size()) {}

    size_t stream(size_t index, size_t room, size_t at) override {
        const ChunkContents::Stream& s = chunk_.streams()[index];
        const size_t stated =
            oggStatedLength(chunk_.bytes() + s.start, s.end - s.start) + kSlotSlack;
        budgetBound_ |= stated > room;
        slots_[index] = {at, std::min(stated, room)};
        return slots_[index].count;
    }
    void span(size_t index, size_t count, size_t) override {
        const ChunkContents::Span& s = chunk_.spans()[index];
        budgetBound_ |= count < s.to - s.from;
    }
    void zeros(size_t) override {}

    const std::vector<Placement>& slots() const { return slots_; }
    // Whether the room left ever cut a sample short: then the decoded samples, which may be
    // fewer than stated, could leave room for more of a later one than its slot holds.
    bool budgetBound() const { return budgetBound_; }

private:
    const ChunkContents& chunk_;
    std::vector<Placement> slots_;
    bool budgetBound_ = false;
};

// The second walk when every stream fitted its slot: each stream's samples move down from their
// slot to their place (never further up, so no slot is overwritten before it moved), spans are
// copied from the chunk and zeros follow each. All in the one buffer.
class InPlaceSink : public SampleSink {
public:
    InPlaceSink(const ChunkContents& chunk, const std::vector<StreamJob>& jobs,
                const std::vector<Placement>& slots, int16_t* pcm)
        : chunk_(chunk), jobs_(jobs), slots_(slots), pcm_(pcm) {}

    size_t stream(size_t index, size_t room, size_t at) override {
        const size_t count = std::min(jobs_[index].decoded, room);
        std::memmove(pcm_ + at, pcm_ + slots_[index].start, count * sizeof(int16_t));
        return count;
    }
    void span(size_t index, size_t count, size_t at) override {
        copySamples(chunk_.bytes() + chunk_.spans()[index].from * 2, count, pcm_ + at);
    }
    void zeros(size_t at) override { std::fill(pcm_ + at, pcm_ + at + kGuardSamples, 0); }

private:
    const ChunkContents& chunk_;
    const std::vector<StreamJob>& jobs_;
    const std::vector<Placement>& slots_;
    int16_t* pcm_;
};

// The second walk when some stream decoded past its slot (a damaged or unusual stream): into a
// new buffer, the streams that fitted copied from their slots, the others decoded again there.
class CopySink : public SampleSink {
public:
    CopySink(const ChunkContents& chunk, const std::vector<StreamJob>& jobs,
             const std::vector<Placement>& slots, size_t estimate)
        : chunk_(chunk), jobs_(jobs), slots_(slots) {
        pcm_.reserve(estimate + estimate / 256 + 4096);
    }

    size_t stream(size_t index, size_t room, size_t at) override {
        if (room == 0) {
            return 0;
        }
        if (jobs_[index].decoded <= slots_[index].count) {
            const size_t count = std::min(jobs_[index].decoded, room);
            std::copy_n(jobs_[index].out, count, pcm_.append(count));
        } else {
            const ChunkContents::Stream& s = chunk_.streams()[index];
            vorbis_.decode(chunk_.bytes() + s.start, s.end - s.start, room, pcm_);
        }
        return pcm_.size() - at;
    }
    void span(size_t index, size_t count, size_t) override {
        copySamples(chunk_.bytes() + chunk_.spans()[index].from * 2, count, pcm_.append(count));
    }
    void zeros(size_t) override { pcm_.appendZeros(kGuardSamples); }

    PcmBuffer& samples() { return pcm_; }

private:
    const ChunkContents& chunk_;
    const std::vector<StreamJob>& jobs_;
    const std::vector<Placement>& slots_;
    VorbisStreamDecoder vorbis_;
    PcmBuffer pcm_;
};

// Rewrites every header but the terminal one to its samples' place.
void moveHeaders(SoundfontData& data, const std::vector<Placement>& placements) {
    for (uint32_t i = 0; i < placements.size(); ++i) {
        uint8_t* record = data.shdr.get() + size_t(i) * kShdrSize;
        SampleHeader s;
        data.sampleHeader(i, s);
        const Placement& placed = placements[i];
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
}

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
    decodeCompressedSamples(data, smplBytes, decodeThreadCount());
}

void decodeCompressedSamples(SoundfontData& data, uint32_t smplBytes, unsigned threads) {
    if (!data.smpl) {
        smplBytes = 0;
    }
    const ChunkContents chunk(data, data.smpl.get(), smplBytes);

    // Slots from the stated lengths; each stream decodes into its own, with one sample more of
    // room (in the zeros after it) to tell a stream that runs past it.
    SlotSink slotSink(chunk);
    const SampleWalk slotWalk(data, chunk, slotSink);
    const std::vector<Placement>& slots = slotSink.slots();
    auto buffer = allocateBuffer(slotWalk.total() * sizeof(int16_t));
    int16_t* pcm = reinterpret_cast<int16_t*>(buffer.get());
    std::vector<StreamJob> jobs(chunk.streams().size());
    std::vector<size_t> readerStarts;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const ChunkContents::Stream& s = chunk.streams()[i];
        if (s.inChunk) {
            jobs[i] = {chunk.bytes() + s.start, s.end - s.start, pcm + slots[i].start,
                       slots[i].count + 1};
        }
        readerStarts.push_back(s.start);
    }
    // The spans are read after the streams: they keep their part of the image till the end.
    for (const ChunkContents::Span& span : chunk.spans()) {
        readerStarts.push_back(span.from * 2);
    }
    ImageRelease release(data.smpl.get(), smplBytes, std::move(readerStarts));
    decodeStreamJobs(jobs, threads, [&](size_t i) {
        // A stream that ran past its slot is decoded again from the image.
        if (jobs[i].decoded <= slots[i].count) {
            release.done(i);
        }
    });
    bool allFit = !slotSink.budgetBound();
    for (size_t i = 0; i < jobs.size(); ++i) {
        allFit &= jobs[i].decoded <= slots[i].count;
    }

    if (allFit) {
        InPlaceSink sink(chunk, jobs, slots, pcm);
        const SampleWalk walk(data, chunk, sink);
        moveHeaders(data, walk.placements());
        data.smplCount = uint32_t(walk.total());
        releasePages(buffer.get() + walk.total() * sizeof(int16_t),
                     (slotWalk.total() - walk.total()) * sizeof(int16_t));
    } else {
        CopySink sink(chunk, jobs, slots, slotWalk.total());
        const SampleWalk walk(data, chunk, sink);
        moveHeaders(data, walk.placements());
        data.smplCount = uint32_t(walk.total());
        buffer = sink.samples().release();
    }
    // The decoded samples take the compressed chunk's place; the file image goes with it.
    data.smpl = std::move(buffer);
    if (!data.smpl) {
        data.smpl = allocateBuffer(0);
    }
}

} // namespace sampler
