// Compressed samples decode on several threads at once, each stream straight into its place: the
// samples and the moved headers must come out the same whatever the number of threads, damaged
// streams included (they stay empty samples, as on one thread).
#include "sampler/soundfont/CompressedSamples.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/VorbisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

constexpr uint16_t kCompressedMono = 0x11;

SampleDefinition compressed(Bytes stream) {
    SampleDefinition s;
    s.stream = std::move(stream);
    s.sampleType = kCompressedMono;
    s.sampleRate = 22050;
    s.loopStart = 10;
    s.loopEnd = 20;
    return s;
}

// The tone with its last page stating fewer samples than the stream holds.
Bytes understated(Bytes stream) {
    const char pattern[] = "OggS";
    const auto last = std::find_end(stream.begin(), stream.end(), pattern, pattern + 4);
    const uint8_t granule[8] = {0xE8, 0x03, 0, 0, 0, 0, 0, 0}; // 1000
    std::copy(granule, granule + 8, last + 6);
    return stream;
}

struct Decoded {
    uint32_t smplCount = 0;
    std::vector<int16_t> samples;
    std::vector<uint8_t> headers;
    std::vector<SampleHeader> parsed;
};

// The writer's chunks as the loader holds them before decoding, decoded on threads threads.
Decoded decodeOn(const SoundfontWriter& w, unsigned threads) {
    const Bytes smpl = w.smplBody();
    const Bytes shdr = w.shdrBody();
    SoundfontData data;
    data.smpl = std::make_unique<uint8_t[]>(smpl.size());
    std::memcpy(data.smpl.get(), smpl.data(), smpl.size());
    data.shdr = std::make_unique<uint8_t[]>(shdr.size());
    std::memcpy(data.shdr.get(), shdr.data(), shdr.size());
    data.shdrCount = uint32_t(shdr.size() / kShdrSize);
    decodeCompressedSamples(data, uint32_t(smpl.size()), threads);
    Decoded out;
    out.smplCount = data.smplCount;
    out.samples.assign(data.sampleData(), data.sampleData() + data.smplCount);
    out.headers.assign(data.shdr.get(), data.shdr.get() + shdr.size());
    for (uint32_t i = 0; i + 1 < data.shdrCount; ++i) {
        data.sampleHeader(i, out.parsed.emplace_back());
    }
    return out;
}

} // namespace

TEST(DecodeThreads, EveryThreadCountGivesTheSamplesOfOne) {
    const Bytes tone = vorbisTone441();
    Bytes garbage(tone.size(), 0x5A);
    std::copy_n(tone.begin(), 4, garbage.begin()); // starts like a page, then nothing valid
    SampleDefinition plain;
    plain.data = {100, -200, 300, -400};
    // More streams than threads, in every state a stream comes in.
    const std::vector<SampleDefinition> samples = {
        compressed(tone),
        compressed(Bytes(tone.begin(), tone.begin() + tone.size() / 2)), // cut short
        compressed(garbage),                                             // corrupt
        compressed(understated(tone)),
        plain,
        compressed(tone),
        compressed(Bytes(tone.begin(), tone.begin() + 20)), // cut inside its first page
        compressed(tone),
        compressed(tone),
    };
    SoundfontWriter w;
    for (const SampleDefinition& s : samples) {
        w.addSample(s);
    }

    const Decoded one = decodeOn(w, 1);
    // The one-thread result is the ordinary one: whole tones, the corrupt stream empty.
    ASSERT_EQ(one.parsed.size(), samples.size());
    for (size_t i : {0u, 5u, 7u, 8u}) {
        EXPECT_EQ(one.parsed[i].end - one.parsed[i].start, kTone441Samples) << i;
    }
    EXPECT_EQ(one.parsed[2].start, one.parsed[2].end);
    EXPECT_EQ(one.samples[one.parsed[4].start + 3], -400);
    EXPECT_TRUE(std::equal(one.samples.begin() + one.parsed[0].start,
                           one.samples.begin() + one.parsed[0].end,
                           one.samples.begin() + one.parsed[7].start));

    for (unsigned threads : {2u, 3u, 4u, 16u}) {
        const Decoded many = decodeOn(w, threads);
        EXPECT_EQ(many.smplCount, one.smplCount) << threads;
        EXPECT_TRUE(many.samples == one.samples) << threads << " threads";
        EXPECT_TRUE(many.headers == one.headers) << threads << " threads";
    }
}
