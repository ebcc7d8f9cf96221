// The zones' own modulators: each zone keeps the records of its bag's modulator range in file
// order, at both levels, and a damaged range never reads past the list.
#include "LoadedRecords.h"

#include "sf2/Zones.h"

#include <gtest/gtest.h>

using namespace sf2::writer;
using sf2test::LoadedRecords;

namespace sf2 {

// For the failure messages.
void PrintTo(const Modulator& m, std::ostream* out) {
    *out << "{" << m.source << " -> " << m.destination << " x " << m.amount << " by "
         << m.amountSource << " t" << m.transform << "}";
}

} // namespace sf2

namespace {

SampleDefinition sample() {
    SampleDefinition s;
    s.data = {1, 2, 3, 4};
    return s;
}

using Mods = std::vector<sf2::Modulator>;

const sf2::Modulator kVelocityToPan{0x0502, 17, -250, 0, 0};
const sf2::Modulator kCc1ToCutoff{0x0081, 8, 1200, 0x0010, 2};
const sf2::Modulator kWheelToPitch{0x020E, 52, 12700, 0x0010, 0};
const sf2::Modulator kPressureToVolume{0x000D, 48, 300, 0, 0};

// Writes a 16-bit value into the record chunk `chunk` of r's image.
void poke16(LoadedRecords& r, const sf2::RecordChunk& chunk, size_t at, uint16_t value) {
    const size_t offset = size_t(chunk.data - r.image.data()) + at;
    r.image[offset] = uint8_t(value);
    r.image[offset + 1] = uint8_t(value >> 8);
}

// An instrument of a global zone (one modulator), a zone of two (the same identity twice), a zone
// of none; a preset of a global zone with none and a zone of one.
SoundfontWriter layered() {
    SoundfontWriter w;
    w.addSample(sample());
    w.addInstrument("i");
    w.addInstrumentZone({genValue(17, 5)}, {kVelocityToPan});
    w.addInstrumentZone({genSampleId(0)}, {kCc1ToCutoff, {0x0081, 8, -7, 0x0010, 2}});
    w.addInstrumentZone({genKeyRange(60, 127), genSampleId(0)});
    w.addPreset("p", 0, 0);
    w.addPresetZone({genValue(51, 1)});
    w.addPresetZone({genInstrument(0)}, {kWheelToPitch});
    return w;
}

} // namespace

TEST(ZoneModulators, EachZoneKeepsItsBagsModulatorsInFileOrder) {
    LoadedRecords r(layered());
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.data.imod.count, 4u); // three and the terminal record
    ASSERT_EQ(r.data.pmod.count, 2u);

    const auto zones = sf2::zonesOf(r.data, sf2::Level::Instrument, 0);
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0].modulators, Mods{kVelocityToPan}); // the global zone's, signed amount
    // Identical modulators in one zone are both kept: which counts is the player's rule.
    EXPECT_EQ(zones[1].modulators, (Mods{kCc1ToCutoff, {0x0081, 8, -7, 0x0010, 2}}));
    EXPECT_TRUE(zones[2].modulators.empty());

    const auto presetZones = sf2::zonesOf(r.data, sf2::Level::Preset, 0);
    ASSERT_EQ(presetZones.size(), 2u);
    EXPECT_TRUE(presetZones[0].modulators.empty());
    EXPECT_EQ(presetZones[1].modulators, Mods{kWheelToPitch});
}

TEST(ZoneModulators, DamagedRangesAreCutToTheList) {
    // ibag records: (gen, mod) per zone, then the terminal bag; imod has 4 records.
    const struct {
        const char* what;
        size_t bag;
        uint16_t modIndex;
        Mods first, second;
    } cases[] = {
        {"the second bag starts past the list: the first zone runs to its end",
         1,
         999,
         {kVelocityToPan, kCc1ToCutoff, {0x0081, 8, -7, 0x0010, 2}, {}},
         {}},
        {"the second bag starts before the first: the first zone has none",
         1,
         0,
         {},
         {kVelocityToPan, kCc1ToCutoff, {0x0081, 8, -7, 0x0010, 2}}},
    };
    for (const auto& c : cases) {
        LoadedRecords r(layered());
        poke16(r, r.data.ibag, c.bag * sf2::kIbagSize + 2, c.modIndex);
        const auto zones = sf2::zonesOf(r.data, sf2::Level::Instrument, 0);
        ASSERT_EQ(zones.size(), 3u) << c.what;
        EXPECT_EQ(zones[0].modulators, c.first) << c.what;
        EXPECT_EQ(zones[1].modulators, c.second) << c.what;
    }
    {
        // The last zone's range runs past the list: it gets the terminal record and what the
        // list holds, nothing beyond.
        LoadedRecords r(layered());
        poke16(r, r.data.ibag, 3 * sf2::kIbagSize + 2, 500);
        const auto zones = sf2::zonesOf(r.data, sf2::Level::Instrument, 0);
        ASSERT_EQ(zones.size(), 3u);
        EXPECT_EQ(zones[2].modulators, Mods{sf2::Modulator{}});
    }
    {
        // A file without a modulator list: no zone has any.
        LoadedRecords r(layered());
        r.data.imod = {};
        r.data.pmod = {};
        for (auto level : {sf2::Level::Instrument, sf2::Level::Preset}) {
            for (const auto& zone : sf2::zonesOf(r.data, level, 0)) {
                EXPECT_TRUE(zone.modulators.empty());
            }
        }
    }
}

TEST(ZoneModulators, TheIdentityIsEverythingButTheAmount) {
    const sf2::Modulator m{0x0502, 48, 960, 0x0081, 0};
    const struct {
        sf2::Modulator other;
        bool same;
    } cases[] = {
        {{0x0502, 48, -3, 0x0081, 0}, true},   {{0x0503, 48, 960, 0x0081, 0}, false},
        {{0x0502, 47, 960, 0x0081, 0}, false}, {{0x0502, 48, 960, 0x0082, 0}, false},
        {{0x0502, 48, 960, 0x0081, 2}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.sameIdentity(c.other), c.same) << testing::PrintToString(c.other);
        EXPECT_EQ(c.other.sameIdentity(m), c.same) << testing::PrintToString(c.other);
    }
}

TEST(ZoneModulators, SourceEnumeratorsDecodeTheirFields) {
    const struct {
        uint16_t enumerator;
        sf2::ModulatorSource fields;
    } cases[] = {
        {0x0502, {2, false, true, false, sf2::MOD_CURVE_CONCAVE}},
        {0x028A, {10, true, false, true, sf2::MOD_CURVE_LINEAR}},
        {0x0F7F, {127, false, true, true, sf2::MOD_CURVE_SWITCH}},
        {0x1000, {0, false, false, false, 4}},
    };
    for (const auto& c : cases) {
        const sf2::ModulatorSource s = sf2::decodeModulatorSource(c.enumerator);
        EXPECT_EQ(s.index, c.fields.index) << c.enumerator;
        EXPECT_EQ(s.controller, c.fields.controller) << c.enumerator;
        EXPECT_EQ(s.maxToMin, c.fields.maxToMin) << c.enumerator;
        EXPECT_EQ(s.bipolar, c.fields.bipolar) << c.enumerator;
        EXPECT_EQ(s.curve, c.fields.curve) << c.enumerator;
    }
    for (uint16_t cc = 0; cc < 128; ++cc) {
        const bool forbidden =
            cc == 0 || cc == 6 || (cc >= 32 && cc <= 63) || (cc >= 98 && cc <= 101) || cc >= 120;
        EXPECT_EQ(sf2::controllerMayModulate(cc), !forbidden) << cc;
    }
}
