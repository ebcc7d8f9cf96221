// From a matched zone to a layer: sample choice, stereo pairing, positions, loops, pan, and the
// zones that must not play because they would read outside the file's sample data.
#include "sampler/sound/LayerBuilder.h"
#include "sampler/sound/RenderRoutines.h"

#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

// Loads the bytes the writer builds into a fresh SoundfontData; a failed load records a non-fatal
// failure but still returns the data, so the test goes on.
std::unique_ptr<SoundfontData> load(const SoundfontWriter& w) {
    auto data = std::make_unique<SoundfontData>();
    MemoryHostFile file(w.build());
    EXPECT_EQ(loadSoundfont(*data, file), 0);
    return data;
}

// Every frame holds the same value; type 1 is a mono sample in the SoundFont sample types (2
// right, 4 left, 0x8000 ROM), and link is the index of the pair's other sample.
SampleDefinition sampleOf(size_t length, int16_t value, uint32_t loopStart, uint32_t loopEnd,
                          uint16_t type = 1, uint16_t link = 0) {
    SampleDefinition s;
    s.data.assign(length, value);
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    s.sampleType = type;
    s.sampleLink = link;
    return s;
}

// Starts from default generators, sets the sample ID, then writes each pair as an int16, so a
// later pair for the same generator overrides an earlier one.
ZoneRecord zoneFor(uint16_t sample, std::initializer_list<std::pair<int, int>> gens = {}) {
    ZoneRecord z = ZoneRecord::withDefaults();
    z.generators[GEN_SAMPLE_ID] = int16_t(sample);
    for (auto [g, v] : gens)
        z.generators[g] = int16_t(v);
    return z;
}

// Three samples: 0 mono (100 long), 1 left and 2 right of a stereo pair (80 long each).
struct ThreeSamples {
    SoundfontWriter w;
    std::unique_ptr<SoundfontData> data;
    ThreeSamples() {
        w.addSample(sampleOf(100, 1, 10, 90));
        // Left (type 4) linked to sample 2, and sample 2 is right (type 2) linked back to 1: the
        // pair that buildLayer joins.
        w.addSample(sampleOf(80, 2, 20, 60, 4, 2));
        w.addSample(sampleOf(80, 3, 20, 60, 2, 1));
        data = load(w);
    }
    // Index of a pointer into the loaded sample data, counted from the data's start, so positions
    // compare with the writer's sample starts.
    int64_t at(const int16_t* p) const { return p - data->sampleData(); }
};

} // namespace

TEST(LayerBuilder, MonoZonePositionsOffsetsAndLoop) {
    ThreeSamples f;
    const int64_t s0 = f.w.sampleStart(0);
    SampleLayer l;
    // Start 0+2, end 100-5 = 95, loop start 10+3 = 13 and loop end 90-4 = 86, all relative to
    // sample 0's start.
    ASSERT_TRUE(buildLayer(zoneFor(0, {{GEN_START_ADDRS_OFFSET, 2},
                                       {GEN_END_ADDRS_OFFSET, -5},
                                       {GEN_STARTLOOP_ADDRS_OFFSET, 3},
                                       {GEN_ENDLOOP_ADDRS_OFFSET, -4},
                                       {GEN_SAMPLE_MODES, 1}}),
                           *f.data, l));
    EXPECT_EQ(l.secondSample, -1);
    EXPECT_EQ(f.at(l.readPos), s0 + 2);
    EXPECT_EQ(f.at(l.end), s0 + 95);
    EXPECT_EQ(f.at(l.loopStart), s0 + 13);
    EXPECT_EQ(f.at(l.loopEnd), s0 + 86);
    // While looping, the read stops at the loop end, not at the sample's end.
    EXPECT_EQ(l.limit, l.loopEnd);
    EXPECT_EQ(l.loopMode, 1);
    EXPECT_EQ(l.secondReadPos, l.readPos);
}

TEST(LayerBuilder, ModesWithoutLoopPlayToTheEnd) {
    ThreeSamples f;
    // Mode 6 keeps only its low bits and becomes 2, which does not loop, so the limit falls back
    // to the end.
    for (int mode : {0, 2, 4 + 2}) { // only the low two bits count
        SampleLayer l;
        ASSERT_TRUE(buildLayer(zoneFor(0, {{GEN_SAMPLE_MODES, mode}}), *f.data, l));
        EXPECT_EQ(l.loopMode, mode & 3);
        EXPECT_EQ(l.loopEnd, l.end);
        EXPECT_EQ(l.limit, l.end);
    }
}

TEST(LayerBuilder, StereoZoneNamingTheLeftSamplePlaysTheRightOnesPositions) {
    ThreeSamples f;
    const int64_t left = f.w.sampleStart(1), right = f.w.sampleStart(2);
    // Whichever half of the pair the zone names, the layer reads the right sample as primary and
    // reaches the left one through channelOffset; both read positions carry the same start offset.
    for (uint16_t named : {1, 2}) {
        SampleLayer l;
        ASSERT_TRUE(buildLayer(zoneFor(named, {{GEN_START_ADDRS_OFFSET, 5}}), *f.data, l));
        EXPECT_EQ(l.primarySample, 2u) << named;
        EXPECT_EQ(l.secondSample, 1) << named;
        EXPECT_EQ(f.at(l.readPos), right + 5);
        EXPECT_EQ(l.channelOffset, left - right);
        EXPECT_EQ(f.at(l.secondReadPos), left + 5);
        EXPECT_EQ(f.at(l.end), right + 80);
    }
}

TEST(LayerBuilder, PanGains) {
    ThreeSamples f;
    const struct {
        int pan;
        float left, right;
    } cases[] = {{0, std::sqrt(0.5f), std::sqrt(0.5f)},
                 {-500, 1.0f, 0.0f},
                 {500, 0.0f, 1.0f},
                 {250, std::sqrt(0.25f), std::sqrt(0.75f)},
                 {-700, std::sqrt(1.2f), 0.0f}}; // not clamped
    for (const auto& c : cases) {
        SampleLayer l;
        ASSERT_TRUE(buildLayer(zoneFor(0, {{GEN_PAN, c.pan}}), *f.data, l));
        EXPECT_FLOAT_EQ(l.leftGain, c.left) << c.pan;
        EXPECT_FLOAT_EQ(l.rightGain, c.right) << c.pan;
    }
}

TEST(LayerBuilder, ZonesThatProduceNoLayer) {
    SoundfontWriter w;
    w.addSample(sampleOf(50, 1, 0, 0, 4, 2));   // left of a pair
    w.addSample(sampleOf(50, 1, 0, 0, 0x8001)); // ROM
    w.addSample(sampleOf(50, 1, 0, 0, 2, 0));   // its right, 192 samples after the left
    auto data = load(w);
    SampleLayer l;
    EXPECT_FALSE(buildLayer(zoneFor(1), *data, l)) << "ROM sample";
    // Three samples were written, so 9 names no header; 0xFFFF is stored as the int16 -1 and must
    // still be refused.
    EXPECT_FALSE(buildLayer(zoneFor(9), *data, l)) << "sampleID beyond the headers";
    EXPECT_FALSE(buildLayer(zoneFor(0xFFFF), *data, l)) << "sampleID 65535";
    // The pair itself is fine, but a start offset that moves the left channel before the data
    // is not.
    ASSERT_TRUE(buildLayer(zoneFor(2), *data, l));
    EXPECT_EQ(l.secondSample, 0);
    // The coarse offset counts 32768 samples, so the start moves by -100 - 32768 = -32868 and the
    // left channel would read before the data's first sample.
    EXPECT_FALSE(buildLayer(
        zoneFor(2, {{GEN_START_ADDRS_OFFSET, -100}, {GEN_START_ADDRS_COARSE_OFFSET, -1}}), *data,
        l));
}

TEST(LayerBuilder, PositionsBeyondTheDataAreClamped) {
    ThreeSamples f;
    const int64_t count = f.data->smplCount;
    SampleLayer l;
    // A coarse start of -3 would begin 98304 samples before the data and is held at 0. A coarse
    // end of +4 goes past the data and is held at smplCount.
    ASSERT_TRUE(buildLayer(zoneFor(0, {{GEN_START_ADDRS_COARSE_OFFSET, -3},
                                       {GEN_END_ADDRS_COARSE_OFFSET, 4},
                                       {GEN_SAMPLE_MODES, 1}}),
                           *f.data, l));
    EXPECT_EQ(f.at(l.readPos), 0);
    EXPECT_EQ(f.at(l.end), count);
    EXPECT_TRUE(l.nearDataEdge);
    // A start past the data's end is held at smplCount as well.
    ASSERT_TRUE(buildLayer(zoneFor(0, {{GEN_START_ADDRS_COARSE_OFFSET, 5}}), *f.data, l));
    EXPECT_EQ(f.at(l.readPos), count);
}

TEST(LayerBuilder, UnplayableLoopsPlayAsNoLoop) {
    ThreeSamples f;
    const struct {
        int loopStartOffset, loopEndOffset;
        bool loops;
    } cases[] = {
        {0, 0, true},     // 10..90
        {0, -80, false},  // end == start
        {50, -60, false}, // end before start
        {0, 11, false},   // end beyond the sample's end (100)
        {0, 10, true},    // end exactly at the end
    };
    for (int mode : {1, 3}) {
        for (const auto& c : cases) {
            SampleLayer l;
            ASSERT_TRUE(buildLayer(zoneFor(0, {{GEN_STARTLOOP_ADDRS_OFFSET, c.loopStartOffset},
                                               {GEN_ENDLOOP_ADDRS_OFFSET, c.loopEndOffset},
                                               {GEN_SAMPLE_MODES, mode}}),
                                   *f.data, l));
            // Any unplayable loop turns off both looping modes and sets the loop end to the
            // sample's end, so the layer plays once through.
            EXPECT_EQ(l.loopMode, c.loops ? mode : 0)
                << c.loopStartOffset << "," << c.loopEndOffset;
            if (!c.loops) {
                EXPECT_EQ(l.loopEnd, l.end);
            }
        }
    }
}

TEST(LayerBuilder, NearDataEdgeMarksLayersWhoseNeighboursLeaveTheData) {
    // Sample 0 starts at 0: the sinc's three earlier neighbours are outside the data. Sample 1
    // starts after sample 0 and its 46 zero samples.
    SoundfontWriter w;
    w.addSample(sampleOf(20, 5, 0, 0));
    w.addSample(sampleOf(20, 5, 0, 0));
    auto data = load(w);
    SampleLayer l;
    ASSERT_TRUE(buildLayer(zoneFor(0), *data, l));
    EXPECT_TRUE(l.nearDataEdge);
    ASSERT_TRUE(buildLayer(zoneFor(1), *data, l));
    EXPECT_FALSE(l.nearDataEdge);
    // Sample 1 starts at 20 + 46 = 66 and the data ends at 66 + 20 + 46 = 132; an end 20 + 43 past
    // the start lands at 129, within four samples of the data's end.
    ASSERT_TRUE(buildLayer(zoneFor(1, {{GEN_END_ADDRS_OFFSET, 43}}), *data, l));
    EXPECT_TRUE(l.nearDataEdge) << "end 3 samples before the data's end";
}

TEST(LayerBuilder, TuningUsesThePrimarySampleAndTheZone) {
    SoundfontWriter w;
    SampleDefinition s = sampleOf(100, 1, 0, 0);
    s.originalPitch = 57;
    s.pitchCorrection = -20;
    s.sampleRate = 22050;
    w.addSample(s);
    auto data = load(w);
    SampleLayer l;
    ZoneRecord z = zoneFor(0, {{GEN_SCALE_TUNING, 50}, {GEN_FINE_TUNE, 20}});
    ASSERT_TRUE(buildLayer(z, *data, l));
    // Key 69 maps to pitch 0.5, and one key is 1/120 of pitch. Scale tuning 50 gives scale 5, so
    // 12 keys move 600 cents. 22050 Hz played at 44100 Hz gives a rate ratio of 0.5.
    tuneLayer(l, z, *data, 69, 44100.0f);
    EXPECT_FLOAT_EQ(l.scale, 5.0f);
    EXPECT_FLOAT_EQ(l.rateRatio, 0.5f);
    // Root 57, corrections cancel: the recorded rate plays at key 57's pitch.
    EXPECT_NEAR(l.refPitch, 0.5f - 12.0f / 120.0f, 1e-6f);
    z.generators[GEN_OVERRIDING_ROOT_KEY] = 72;
    tuneLayer(l, z, *data, 69, 44100.0f);
    // Overriding root 72 puts the reference pitch 3 keys above pitch 0.5, and the tuning
    // corrections still cancel.
    EXPECT_NEAR(l.refPitch, 0.5f + 3.0f / 120.0f, 1e-6f);
}
