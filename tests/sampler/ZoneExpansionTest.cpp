// Expansion of a preset into ZoneRecords and their selection by key and velocity.
#include "sampler/soundfont/PresetSelection.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"

#include <gtest/gtest.h>

#include <map>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

// A selection over a file built by the writer.
struct Expanded {
    // Loads the writer's image through an in-memory host file and sets loaded only when
    // loadSoundfont returns 0. The selection keeps a pointer to this object's own data member, so
    // an Expanded must stay where it was built: a copy's selection would still point at the
    // original's data.
    explicit Expanded(const Bytes& image) {
        MemoryHostFile file(image);
        loaded = loadSoundfont(data, file) == 0;
        selection.data = &data;
    }
    // Builds the image with the writer and hands it to the byte constructor above.
    explicit Expanded(const SoundfontWriter& w) : Expanded(w.build()) {}

    SoundfontData data;
    PresetSelection selection;
    bool loaded = false;
};

// Every sample gets the same four-value body, so samples in these tests differ only by name.
SampleDefinition sample(std::string name) {
    SampleDefinition s;
    s.name = std::move(name);
    s.data = {1, 2, 3, 4};
    return s;
}

// The SoundFont 2.04 defaults, written out from the standard's generator table.
std::map<int, int> standardDefaults() {
    // Every generator number from 0 to 59 starts at 0, and the lines below overwrite only the
    // defaults that are not zero.
    std::map<int, int> d;
    for (int g = 0; g < 60; ++g) {
        d[g] = 0;
    }
    d[8] = 13500;
    for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) {
        d[g] = -12000;
    }
    // Range generators keep the low end in the low byte and the high end in the high byte, so 127
    // << 8 (0x7F00) is the full range 0..127.
    d[43] = 127 << 8;
    d[44] = 127 << 8;
    d[46] = d[47] = d[58] = -1;
    d[56] = 100;
    return d;
}

// Reads the range stored in generator 43, which holds 0..127 when a zone sets no key range.
std::pair<int, int> keyRange(const ZoneRecord& z) {
    return {z.rangeLow(43), z.rangeHigh(43)};
}
std::pair<int, int> velRange(const ZoneRecord& z) {
    return {z.rangeLow(44), z.rangeHigh(44)};
}

} // namespace

TEST(ZoneExpansion, AZoneWithOnlyASampleHoldsEveryStandardDefault) {
    // minimalSoundfont gives one preset at bank 0, preset 0 with a single instrument zone that
    // names only a sample.
    Expanded e(minimalSoundfont());
    ASSERT_TRUE(e.loaded);
    ASSERT_TRUE(e.selection.rebuildZones(0, 0));
    ASSERT_EQ(e.selection.zones.size(), 1u);
    const ZoneRecord& z = e.selection.zones[0];
    EXPECT_EQ(z.channel, 0);
    std::map<int, int> expected = standardDefaults();
    // Generator 53 is the zone's sample index in the standard's table; the zone uses the first
    // sample, index 0.
    expected[53] = 0;
    for (auto [g, v] : expected) {
        // The record stores int16 values, so the expected values are narrowed the same way; 13500,
        // -12000 and 0x7F00 all fit.
        EXPECT_EQ(z.generators[g], int16_t(v)) << "generator " << g;
    }
}

TEST(ZoneExpansion, ZonesWithoutASampleBecomeDefaultsForTheZonesAfterThem) {
    SoundfontWriter w;
    w.addSample(sample("a"));
    w.addInstrument("i");
    // Only zones that end in genSampleId make records. The others (here the global zone, the
    // sampleless mid zone and the zone whose sampleID is not last) replace the running defaults
    // for the zones after them.
    w.addInstrumentZone({genValue(17, -300), genValue(51, 2)});                 // global zone
    w.addInstrumentZone({genKeyRange(0, 59), genValue(51, 5), genSampleId(0)}); // own value wins
    w.addInstrumentZone({genValue(17, 200)}); // mid zone, no sample
    w.addInstrumentZone({genKeyRange(60, 127), genSampleId(0)});
    w.addInstrumentZone({genSampleId(0), genValue(52, 7)}); // sampleID not last: defaults only
    w.addInstrumentZone({genValue(52, 9), genSampleId(0)});
    w.addPreset("p", 0, 0);
    // These preset-level values must not show up in the records; the checks below expect only
    // instrument-level values.
    w.addPresetZone({genValue(17, 400), genValue(51, 11), genInstrument(0)}); // ignored levels
    Expanded e(w);
    ASSERT_TRUE(e.selection.rebuildZones(0, 0));
    // The three records come from the zones that end in genSampleId(0); the other three zones only
    // feed defaults.
    ASSERT_EQ(e.selection.zones.size(), 3u);
    const auto& z = e.selection.zones;
    // pan from the global zone, coarse tune replaced (not added) by the zone's own value
    EXPECT_EQ(z[0].generators[17], -300);
    EXPECT_EQ(z[0].generators[51], 5);
    EXPECT_EQ(keyRange(z[0]), std::make_pair(0, 59));
    // after the mid zone: its pan, the global coarse tune
    EXPECT_EQ(z[1].generators[17], 200);
    EXPECT_EQ(z[1].generators[51], 2);
    EXPECT_EQ(keyRange(z[1]), std::make_pair(60, 127));
    // the zone whose last generator is fineTune became the defaults (built on the mid zone's)
    EXPECT_EQ(z[2].generators[52], 9);
    EXPECT_EQ(z[2].generators[17], 200);
    // Neither the zone nor the defaults it inherits set a key range, so it stays 0..127.
    EXPECT_EQ(keyRange(z[2]), std::make_pair(0, 127));
}

TEST(ZoneExpansion, APresetZoneRangeNarrowsOnlyItsOwnInstrument) {
    SoundfontWriter w;
    w.addSample(sample("a"));
    w.addInstrument("narrowed");
    w.addInstrumentZone({genKeyRange(50, 65), genVelRange(0, 100), genSampleId(0)});
    w.addInstrumentZone({genKeyRange(70, 90), genSampleId(0)});
    w.addInstrument("untouched");
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("p", 3, 0);
    w.addPresetZone({genKeyRange(10, 20)}); // global: no effect
    w.addPresetZone({genKeyRange(60, 80), genVelRange(40, 127), genInstrument(0)});
    // Instrument 1 is reached through a preset zone with no range, so its record keeps the full
    // ranges.
    w.addPresetZone({genInstrument(1)});
    Expanded e(w);
    ASSERT_TRUE(e.selection.rebuildZones(0, 3));
    ASSERT_EQ(e.selection.zones.size(), 3u);
    const auto& z = e.selection.zones;
    EXPECT_EQ(keyRange(z[0]), std::make_pair(60, 65));
    EXPECT_EQ(velRange(z[0]), std::make_pair(40, 100));
    EXPECT_EQ(keyRange(z[1]), std::make_pair(70, 80));
    EXPECT_EQ(velRange(z[1]), std::make_pair(40, 127));
    EXPECT_EQ(keyRange(z[2]), std::make_pair(0, 127));
    EXPECT_EQ(velRange(z[2]), std::make_pair(0, 127));
}

// Two preset zones each expand instrument 0 into one record. The trailing preset zone has no
// instrument, and its key range 30..40 still narrows both earlier records.
TEST(ZoneExpansion, ALaterPresetZoneWithoutInstrumentNarrowsEverythingBeforeIt) {
    SoundfontWriter w;
    w.addSample(sample("a"));
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("p", 0, 0);
    w.addPresetZone({genInstrument(0)});
    w.addPresetZone({genInstrument(0)});
    w.addPresetZone({genKeyRange(30, 40)});
    Expanded e(w);
    ASSERT_TRUE(e.selection.rebuildZones(0, 0));
    ASSERT_EQ(e.selection.zones.size(), 2u);
    EXPECT_EQ(keyRange(e.selection.zones[0]), std::make_pair(30, 40));
    EXPECT_EQ(keyRange(e.selection.zones[1]), std::make_pair(30, 40));
}

// A preset number is compared as a signed byte, and a bank by its low 16 bits.
TEST(ZoneExpansion, PresetsAreFoundBySignedPresetByteAndSixteenBitBank) {
    SoundfontWriter w;
    w.addSample(sample("a"));
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("bank 128", 0, 128);
    w.addPresetZone({genInstrument(0)});
    w.addPreset("bank 300", 5, 300);
    w.addPresetZone({genInstrument(0)});
    w.addPresetZone({genInstrument(0)});
    w.addPreset("preset 128", 128, 0);
    w.addPresetZone({genInstrument(0)});
    Expanded e(w);
    const struct {
        int bank, preset;
        bool found;
        size_t zones;
    } cases[] = {
        {128, 0, true, 1},  {300, 5, true, 2},         {44, 5, false, 0}, // 300's low byte is 44
        {0, 128, false, 0},                                               // -128 never equals 128
        {0, 1, false, 0},   {65536 + 128, 0, true, 1},                    // low 16 bits of the bank
    };
    for (const auto& c : cases) {
        // rebuildZones returns whether a preset matched. The zone count then shows how many
        // records it built: one per preset zone that names an instrument here.
        EXPECT_EQ(e.selection.rebuildZones(c.bank, c.preset), c.found) << c.bank << "/" << c.preset;
        EXPECT_EQ(e.selection.zones.size(), c.zones) << c.bank << "/" << c.preset;
    }
    // The terminal header is never a preset: EOP has preset 0, bank 0.
    EXPECT_FALSE(e.selection.rebuildZones(0, 0));
}

// Ranges include both ends, so key 60 falls in both 0..60 and 60..127. Matching records come back
// from the last zone in the list to the first.
TEST(ZoneExpansion, OverlappingZonesAreAllSelectedInReverseListOrder) {
    SoundfontWriter w;
    w.addSample(sample("a"));
    w.addInstrument("i");
    w.addInstrumentZone({genKeyRange(0, 60), genSampleId(0)});
    w.addInstrumentZone({genKeyRange(60, 127), genVelRange(0, 63), genSampleId(0)});
    w.addInstrumentZone({genKeyRange(55, 70), genVelRange(64, 127), genSampleId(0)});
    w.addPreset("p", 0, 1);
    w.addPresetZone({genInstrument(0)});
    Expanded e(w);
    ASSERT_TRUE(e.selection.rebuildZones(1, 0));
    const auto& z = e.selection.zones;
    const struct {
        int key, velocity;
        std::vector<const ZoneRecord*> expected;
    } cases[] = {
        {60, 0, {&z[1], &z[0]}},
        {60, 63, {&z[1], &z[0]}},
        {60, 64, {&z[2], &z[0]}},
        {61, 127, {&z[2]}},
        {71, 127, {}},
        {0, 0, {&z[0]}},
        {127, 63, {&z[1]}},
        {54, 100, {&z[0]}},
    };
    // The list starts non-empty to show that selectZones clears it before adding matches.
    std::vector<const ZoneRecord*> out{&z[0]}; // emptied first
    for (const auto& c : cases) {
        // Key 60 at velocity 64 misses z[1] (velocity 0..63) and hits z[2] (key 55..70, velocity
        // 64..127) and z[0] (key 0..60), giving {z[2], z[0]}.
        e.selection.selectZones(0, c.key, c.velocity, out);
        EXPECT_EQ(out, c.expected) << c.key << "/" << c.velocity;
    }
    // Every record built above has channel 0, so asking for channel 1 selects nothing.
    e.selection.selectZones(1, 60, 0, out); // other channel tag
    EXPECT_TRUE(out.empty());
}

// Generator numbers from 60 up are dropped at both instrument and preset level, while 59 is kept;
// the writer is given the raw pairs directly.
TEST(ZoneExpansion, GeneratorsOutsideTheRecordAreSkipped) {
    SoundfontWriter w;
    w.addSample(sample("a"));
    w.addInstrument("i");
    w.addInstrumentZone({{60, 1}, {59, 7}, {65535, 3}, genSampleId(0)});
    w.addPreset("p", 0, 1);
    w.addPresetZone({{65535, 1}, genInstrument(0)});
    Expanded e(w);
    ASSERT_TRUE(e.selection.rebuildZones(1, 0));
    ASSERT_EQ(e.selection.zones.size(), 1u);
    EXPECT_EQ(e.selection.zones[0].generators[59], 7);
}

// A second rebuild replaces the list rather than appending to it, and a rebuild that finds no
// preset leaves the list empty.
TEST(ZoneExpansion, RebuildingReplacesTheZoneList) {
    SoundfontWriter w = minimalSoundfont(0, 0);
    Expanded e(w);
    ASSERT_TRUE(e.selection.rebuildZones(0, 0));
    ASSERT_TRUE(e.selection.rebuildZones(0, 0));
    EXPECT_EQ(e.selection.zones.size(), 1u);
    EXPECT_FALSE(e.selection.rebuildZones(0, 9));
    EXPECT_TRUE(e.selection.zones.empty());
}
