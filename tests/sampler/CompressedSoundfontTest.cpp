// Compressed SoundFonts (SF3): loadSoundfont decodes each sample's Ogg Vorbis stream into ordinary
// 16-bit sample data and moves its header to the decoded positions.
#include "sampler/soundfont/SoundfontData.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"
#include "tests/support/VorbisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

// The loaded headers report this as type 1, as the expected tables below show, so loading turns it
// into plain mono.
constexpr uint16_t kCompressedMono = 0x11;

// Loop points here are relative to the start of the decoded tone; after loading they are expected
// to be shifted to where that tone lands in the decoded data.
SampleDefinition toneSample(uint32_t loopStart, uint32_t loopEnd) {
    SampleDefinition s;
    s.stream = vorbisTone441();
    s.sampleType = kCompressedMono;
    s.sampleRate = 22050;
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    return s;
}

// Every sample gets a header, but the one instrument zone names only sample 0; the tests reach the
// other samples through their headers alone.
SoundfontWriter writerWith(const std::vector<SampleDefinition>& samples) {
    SoundfontWriter w;
    for (const SampleDefinition& s : samples) {
        w.addSample(s);
    }
    w.addInstrument("inst");
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("preset", 0, 0);
    w.addPresetZone({genInstrument(0)});
    return w;
}

// A failed lookup fails the test but still returns a default header, so the caller's other checks
// still run.
SampleHeader header(const SoundfontData& data, uint32_t index) {
    SampleHeader h;
    EXPECT_TRUE(data.sampleHeader(index, h)) << index;
    return h;
}

// RMS distance from the encoded sine, relative to its amplitude.
double distanceFromTone(const int16_t* samples, uint32_t count) {
    double error = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const double expected = 12000.0 * std::sin(2.0 * M_PI * i / kTone441Period);
        error += (samples[i] - expected) * (samples[i] - expected);
    }
    return std::sqrt(error / count) / 12000.0;
}

} // namespace

TEST(CompressedSoundfont, StreamsAreDecodedAndHeadersMovedToTheDecodedSamples) {
    Bytes garbage = vorbisTone441();
    std::fill(garbage.begin(), garbage.end(), uint8_t(0x5A)); // not an Ogg stream at all
    // Loop points of 0 and 0 make the broken sample's expected header all one position.
    SampleDefinition broken = toneSample(0, 0);
    broken.stream = garbage;
    SampleDefinition plain; // stored uncompressed in the compressed file
    // Three distinct values, so reading them back shows the uncompressed sample is kept as stored,
    // and its loop moves with it.
    plain.data = {100, -200, 300};
    plain.loopStart = 1;
    plain.loopEnd = 2;
    // The expected positions follow this order: tone, tone, broken, plain.
    const std::vector<SampleDefinition> samples = {toneSample(100, 150), toneSample(0, 50), broken,
                                                   plain};
    SoundfontWriter w = writerWith(samples);
    MemoryHostFile file(w.build());
    SoundfontData data;
    // A stream that does not decode does not fail the load.
    ASSERT_EQ(loadSoundfont(data, file), 0);

    // Decoded samples, each followed by 46 zeros; loop points were relative to the start.
    const uint32_t second = kTone441Samples + 46;
    // The broken sample decodes to no samples but still gets its 46 zeros, so the fourth begins 46
    // after the third.
    const uint32_t third = second + kTone441Samples + 46;
    const uint32_t fourth = third + 46;
    const struct {
        uint32_t start, end, startLoop, endLoop;
        uint16_t type;
    } expected[] = {
        {0, kTone441Samples, 100, 150, 1},
        {second, second + kTone441Samples, second, second + 50, 1},
        {third, third, third, third, 1}, // does not decode: an empty sample
        {fourth, fourth + 3, fourth + 1, fourth + 2, 1},
    };
    for (uint32_t i = 0; i < 4; ++i) {
        const SampleHeader h = header(data, i);
        EXPECT_EQ(h.start, expected[i].start) << i;
        EXPECT_EQ(h.end, expected[i].end) << i;
        EXPECT_EQ(h.startLoop, expected[i].startLoop) << i;
        EXPECT_EQ(h.endLoop, expected[i].endLoop) << i;
        EXPECT_EQ(h.sampleType, expected[i].type) << i;
        // The plain sample sets no rate and is expected at 44100.
        EXPECT_EQ(h.sampleRate, i == 3 ? 44100u : 22050u) << i;
    }
    // Four decoded lengths, kTone441Samples + kTone441Samples + 0 + 3, plus four runs of 46 zeros.
    ASSERT_EQ(data.smplCount, fourth + 3 + 46);
    const int16_t* pcm = data.sampleData();
    EXPECT_LT(distanceFromTone(pcm + 1000, 2000), 0.1);
    EXPECT_LT(distanceFromTone(pcm + second + 1000, 2000), 0.1);
    EXPECT_EQ(pcm[fourth], 100);
    EXPECT_EQ(pcm[fourth + 1], -200);
    EXPECT_EQ(pcm[fourth + 2], 300);
    // The padding after the first tone is all zero, up to where the second tone starts.
    for (uint32_t i = kTone441Samples; i < second; ++i) {
        ASSERT_EQ(pcm[i], 0) << i;
    }
}

TEST(CompressedSoundfont, DamagedStreamsBecomeSilenceInsideTheData) {
    const Bytes tone = vorbisTone441();
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"cut after its headers", Bytes(tone.begin(), tone.begin() + tone.size() / 2)},
        {"cut inside its first page", Bytes(tone.begin(), tone.begin() + 20)},
        {"one byte", Bytes{'O'}},
    };
    // Each damaged stream still loads, and whatever it decodes to stays inside the data and is
    // shorter than the whole tone.
    for (const auto& c : cases) {
        SampleDefinition s = toneSample(0, 4000);
        s.stream = c.stream;
        SoundfontWriter w = writerWith({s});
        MemoryHostFile file(w.build());
        SoundfontData data;
        ASSERT_EQ(loadSoundfont(data, file), 0) << c.name;
        const SampleHeader h = header(data, 0);
        EXPECT_LE(h.end, data.smplCount) << c.name;
        EXPECT_LE(h.start, h.end) << c.name;
        EXPECT_LT(h.end - h.start, kTone441Samples) << c.name;
    }
}

TEST(CompressedSoundfont, StreamPositionsOutsideTheChunkDecodeToNothing) {
    SoundfontWriter w = writerWith({toneSample(0, 10)});
    Bytes image = w.build();
    // The sample header's dwEnd (at 24 in the first shdr record) is moved past the chunk.
    const Bytes shdr = w.shdrBody();
    // Finds the writer's shdr body inside the built image, at its first match.
    const auto at = std::search(image.begin(), image.end(), shdr.begin(), shdr.end());
    ASSERT_NE(at, image.end());
    // dwEnd is little-endian, so byte 27 is its top byte; 0x7F there puts the end at 0x7F000000 or
    // beyond, far past the chunk.
    at[24 + 3] = 0x7F;
    MemoryHostFile file(image);
    SoundfontData data;
    ASSERT_EQ(loadSoundfont(data, file), 0);
    const SampleHeader h = header(data, 0);
    // Positions outside the chunk leave an empty sample.
    EXPECT_EQ(h.start, h.end);
    EXPECT_LE(h.end, data.smplCount);
}

TEST(CompressedSoundfont, AFileWithoutTheFlagIsNotDecoded) {
    SampleDefinition s;
    s.data = {1, 2, 3};
    SoundfontWriter w = writerWith({s});
    MemoryHostFile file(w.build());
    SoundfontData data;
    ASSERT_EQ(loadSoundfont(data, file), 0);
    // Without compressed samples, the smpl buffer is the very buffer the file was read into, not a
    // copy.
    EXPECT_EQ(static_cast<const void*>(data.smpl.get()), file.lastReadBuffer);
    EXPECT_EQ(data.sampleData()[1], 2);
}

// However many headers point into the samples stored uncompressed, and however they overlap,
// those samples are copied once: each header reads its own samples, followed by zeros where the
// samples end, and the decoded data stays about the size of the chunk.
TEST(CompressedSoundfont, HeadersSharingUncompressedSamplesDoNotMultiplyThem) {
    // Values i - 16384 are all different, so each read shows which stored position it came from.
    constexpr uint32_t kPlainSamples = 32768;
    constexpr uint32_t kSharing = 2000;
    SampleDefinition plain;
    for (uint32_t i = 0; i < kPlainSamples; ++i) {
        plain.data.push_back(int16_t(i - 16384));
    }
    plain.loopStart = 20000;
    plain.loopEnd = 30000;
    SoundfontWriter w = writerWith({toneSample(0, 50), plain});
    // kSharing more headers like the plain sample's, each starting 8 samples later.
    Bytes shdr = w.shdrBody();
    const auto at32 = [](const uint8_t* p) {
        return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    };
    // shdr records are 46 bytes each; the tone's record comes first, so bytes 46 to 92 are the
    // plain sample's.
    const Bytes plainRecord(shdr.begin() + 46, shdr.begin() + 92);
    // Offset 20 holds dwStart and offset 24 holds dwEnd.
    const uint32_t plainStart = at32(plainRecord.data() + 20);
    ASSERT_EQ(at32(plainRecord.data() + 24), plainStart + kPlainSamples);
    Bytes extra;
    for (uint32_t i = 1; i <= kSharing; ++i) {
        Bytes record = plainRecord;
        const uint32_t start = plainStart + 8 * i;
        for (int b = 0; b < 4; ++b) {
            // Only the start moves, so each extra header shares the plain sample's end and is 8 ×
            // i samples shorter.
            record[20 + b] = uint8_t(start >> (8 * b));
        }
        extra.insert(extra.end(), record.begin(), record.end());
    }
    // Inserted before the last 46 bytes, so the terminal record of the SF2 header list stays last.
    shdr.insert(shdr.end() - 46, extra.begin(), extra.end());
    const Bytes pdta =
        riffList("pdta", {riffChunk("phdr", w.phdrBody()), riffChunk("pbag", w.pbagBody()),
                          riffChunk("pmod", w.pmodBody()), riffChunk("pgen", w.pgenBody()),
                          riffChunk("inst", w.instBody()), riffChunk("ibag", w.ibagBody()),
                          riffChunk("imod", w.imodBody()), riffChunk("igen", w.igenBody()),
                          riffChunk("shdr", shdr)});
    MemoryHostFile file(riffForm("sfbk", {w.infoList(), w.sdtaList(), pdta}));
    SoundfontData data;
    ASSERT_EQ(loadSoundfont(data, file), 0);

    // If each of the 2001 headers got its own copy, there would be millions of samples; this bound
    // allows the tone and at most two copies of the plain data.
    EXPECT_LE(data.smplCount, kTone441Samples + 2 * kPlainSamples);
    const int16_t* pcm = data.sampleData();
    for (uint32_t i = 0; i <= kSharing; ++i) {
        const SampleHeader h = header(data, 1 + i);
        ASSERT_EQ(h.end - h.start, kPlainSamples - 8 * i) << i;
        ASSERT_LE(h.end + 46, data.smplCount) << i;
        // Loop points keep their place relative to the sample's samples.
        EXPECT_EQ(h.startLoop + 8 * i, h.start + 20000) << i;
        EXPECT_EQ(h.endLoop + 8 * i, h.start + 30000) << i;
        for (uint32_t k : {0u, 1u, h.end - h.start - 1}) {
            // Header i reads the stored samples from offset 8 × i: value 8 × i + k - 16384 at k.
            ASSERT_EQ(pcm[h.start + k], int16_t(8 * i + k - 16384)) << i << " at " << k;
        }
        for (uint32_t k = 0; k < 46; ++k) {
            // Every header's end, shared or not, is followed by 46 zeros.
            ASSERT_EQ(pcm[h.end + k], 0) << i << " after its end, at " << k;
        }
    }
}
