// The zone walk: which bags and generators make a header's zones, and how an instrument zone's
// generators combine with the preset zone it is played through (instrument values absolute with
// the instrument's global zone as their default, preset values added with the preset's global
// zone as theirs).
#include "LoadedRecords.h"

#include "sf2/Zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

using namespace sf2::writer;
using sf2test::LoadedRecords;

namespace {

SampleDefinition sample() {
    SampleDefinition s;
    s.data = {1, 2, 3, 4};
    return s;
}

struct Span {
    uint32_t bag, firstGen, endGen;
    bool cut;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "bag " << s.bag << " [" << s.firstGen << ", " << s.endGen << ")"
               << (s.cut ? " cut" : "");
}

std::vector<Span> spans(const sf2::PresetData& data, sf2::Level level, uint32_t index,
                        bool* exists = nullptr) {
    std::vector<Span> out;
    const bool found = sf2::forEachZone(data, level, index, [&](const sf2::ZoneSpan& s) {
        out.push_back({s.bag, s.firstGen, s.endGen, s.cut});
    });
    if (exists) {
        *exists = found;
    }
    return out;
}

// Writes a 16-bit value into the record chunk `chunk` of r's image.
void poke16(LoadedRecords& r, const sf2::RecordChunk& chunk, size_t at, uint16_t value) {
    const size_t offset = size_t(chunk.data - r.image.data()) + at;
    r.image[offset] = uint8_t(value);
    r.image[offset + 1] = uint8_t(value >> 8);
}

} // namespace

TEST(ZoneWalk, EachBagFromTheHeadersToTheNextHeadersIsOneZone) {
    SoundfontWriter w;
    w.addSample(sample());
    w.addInstrument("a");
    w.addInstrumentZone({genValue(17, 5)});                                     // gens 0..1
    w.addInstrumentZone({genKeyRange(0, 10), genValue(51, 1), genSampleId(0)}); // gens 1..4
    w.addInstrument("b");
    w.addInstrumentZone({genSampleId(0)}); // gens 4..5
    w.addPreset("p", 0, 0);
    w.addPresetZone({genInstrument(0)});
    w.addPresetZone({genInstrument(1)});
    LoadedRecords r(w);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(spans(r.data, sf2::Level::Instrument, 0),
              (std::vector<Span>{{0, 0, 1, false}, {1, 1, 4, false}}));
    EXPECT_EQ(spans(r.data, sf2::Level::Instrument, 1), (std::vector<Span>{{2, 4, 5, false}}));
    EXPECT_EQ(spans(r.data, sf2::Level::Preset, 0),
              (std::vector<Span>{{0, 0, 1, false}, {1, 1, 2, false}}));
    // The terminal records (EOI, EOP) and anything beyond have no zones.
    for (auto [level, index] : {std::pair{sf2::Level::Instrument, 2u},
                                {sf2::Level::Preset, 1u},
                                {sf2::Level::Instrument, 70u}}) {
        bool exists = true;
        EXPECT_TRUE(spans(r.data, level, index, &exists).empty()) << index;
        EXPECT_FALSE(exists) << index;
    }
}

TEST(ZoneWalk, DamagedIndicesAreCutToTheListsTheyName) {
    SoundfontWriter w;
    w.addSample(sample());
    w.addInstrument("a");
    w.addInstrumentZone({genValue(17, 5)});
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("p", 0, 0);
    w.addPresetZone({genInstrument(0)});
    {
        // The second bag names generator 999: the first zone is cut to the list's 3 records, the
        // second starts past its end.
        LoadedRecords r(w);
        poke16(r, r.data.ibag, 1 * sf2::kIbagSize, 999);
        EXPECT_EQ(spans(r.data, sf2::Level::Instrument, 0),
                  (std::vector<Span>{{0, 0, 3, true}, {1, 999, 2, false}}));
    }
    {
        // The terminal instrument names bag 50: the walk ends where the bag list has no next bag.
        LoadedRecords r(w);
        poke16(r, r.data.inst, 1 * sf2::kInstSize + 20, 50);
        EXPECT_EQ(spans(r.data, sf2::Level::Instrument, 0),
                  (std::vector<Span>{{0, 0, 1, false}, {1, 1, 2, false}}));
    }
}

TEST(ZoneWalk, InstrumentValuesAreAbsoluteAndPresetValuesAddedEachOverItsGlobalZone) {
    SoundfontWriter w;
    w.addSample(sample());
    w.addInstrument("i");
    w.addInstrumentZone({genValue(17, -300), genValue(51, 2), genValue(48, 100)}); // global
    w.addInstrumentZone({genKeyRange(0, 59), genValue(51, 5), genSampleId(0)});
    w.addInstrumentZone({genValue(17, 200)}); // a later zone without a sample: left out
    w.addInstrumentZone({genKeyRange(60, 127), genSampleId(0), genValue(52, 7)}); // 52 after link
    w.addPreset("p", 0, 0);
    w.addPresetZone({genValue(51, 1), genValue(48, 20), genValue(52, 4)}); // global
    w.addPresetZone({genVelRange(10, 20), genValue(48, 30), genInstrument(0)});
    LoadedRecords r(w);
    ASSERT_TRUE(r.opened);

    const auto presetZones = sf2::zonesOf(r.data, sf2::Level::Preset, 0);
    ASSERT_EQ(presetZones.size(), 2u);
    const sf2::ZoneGenerators* presetGlobal = sf2::globalZone(presetZones);
    ASSERT_EQ(presetGlobal, &presetZones[0]);
    const sf2::ZoneGenerators& pz = presetZones[1];
    EXPECT_EQ(pz.link, 0);
    EXPECT_TRUE(pz.plays(0, 10));
    EXPECT_FALSE(pz.plays(0, 21));

    const auto zones = sf2::zonesOf(r.data, sf2::Level::Instrument, 0);
    ASSERT_EQ(zones.size(), 3u); // the global zone and the two with a sample
    const sf2::ZoneGenerators* global = sf2::globalZone(zones);
    ASSERT_EQ(global, &zones[0]);
    const sf2::ZoneGenerators& low = zones[1];
    const sf2::ZoneGenerators& high = zones[2];
    EXPECT_EQ(low.link, 0);
    EXPECT_TRUE(low.plays(59, 0));
    EXPECT_FALSE(low.plays(60, 0));
    EXPECT_TRUE(high.plays(60, 127));
    EXPECT_FALSE(high.set[52]); // the sample ends the zone

    const struct {
        const sf2::ZoneGenerators* zone;
        int generator;
        int32_t value;
        const char* why;
    } cases[] = {
        {&low, 51, 5 + 1, "own coarse tune, plus the preset global's"},
        {&high, 51, 2 + 1, "the instrument global's coarse tune, plus the preset global's"},
        {&low, 17, -300, "the global pan, not the left-out zone's"},
        {&high, 17, -300, "the global pan, not the left-out zone's"},
        {&low, 48, 100 + 30, "global attenuation, plus the preset zone's own (not its global's)"},
        {&high, 52, 0 + 4, "fine tune after the link does not count: the default, plus 4"},
        {&low, 8, 13500, "the default cutoff"},
        {&low, 34, -12000, "the default attack"},
        {&low, 56, 100, "the default scale tuning"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sf2::combinedValue(c.generator, *c.zone, global, pz, presetGlobal), c.value)
            << c.why;
    }
    // Without global zones: the instrument zone's own value or the default, plus the preset
    // zone's own value or nothing.
    EXPECT_EQ(sf2::combinedValue(51, low, nullptr, pz, nullptr), 5);
    EXPECT_EQ(sf2::combinedValue(48, high, nullptr, pz, nullptr), 30);
    EXPECT_EQ(sf2::combinedValue(21, high, nullptr, pz, nullptr), -12000);
}

TEST(ZoneWalk, AFirstZoneWithItsLinkIsNoGlobalZone) {
    SoundfontWriter w;
    w.addSample(sample());
    w.addInstrument("i");
    w.addInstrumentZone({genValue(17, 100), genSampleId(0)});
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("p", 0, 0);
    w.addPresetZone({genInstrument(0)});
    LoadedRecords r(w);
    const auto zones = sf2::zonesOf(r.data, sf2::Level::Instrument, 0);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(sf2::globalZone(zones), nullptr);
    const auto presetZones = sf2::zonesOf(r.data, sf2::Level::Preset, 0);
    ASSERT_EQ(presetZones.size(), 1u);
    EXPECT_EQ(sf2::globalZone(presetZones), nullptr);
    EXPECT_EQ(sf2::combinedValue(17, zones[1], nullptr, presetZones[0], nullptr), 0);
}

TEST(Records, SampleAndPresetHeadersDecodeTheirFields) {
    SoundfontWriter w;
    SampleDefinition s = sample();
    s.name = "sine";
    s.loopStart = 1;
    s.loopEnd = 3;
    s.sampleRate = 22050;
    s.originalPitch = 69;
    s.pitchCorrection = -7;
    s.sampleLink = 3;
    s.sampleType = 4;
    w.addSample(s);
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("name of twenty bytes", 9, 300);
    w.addPresetZone({genInstrument(0)});
    LoadedRecords r(w);
    sf2::SampleHeader h;
    ASSERT_TRUE(r.data.sampleHeader(0, h));
    const uint32_t start = w.sampleStart(0);
    EXPECT_EQ(h.start, start);
    EXPECT_EQ(h.end, start + 4);
    EXPECT_EQ(h.startLoop, start + 1);
    EXPECT_EQ(h.endLoop, start + 3);
    EXPECT_EQ(h.sampleRate, 22050u);
    EXPECT_EQ(h.originalPitch, 69);
    EXPECT_EQ(h.pitchCorrection, -7);
    EXPECT_EQ(h.sampleLink, 3);
    EXPECT_EQ(h.sampleType, 4);
    sf2::PresetHeader p;
    ASSERT_TRUE(r.data.presetHeader(0, p));
    EXPECT_EQ(p.preset, 9);
    EXPECT_EQ(p.bank, 300);
    EXPECT_EQ(p.presetBagIndex, 0);
    EXPECT_EQ(sf2::nameText(p.name), "name of twenty bytes"); // no terminating zero
    EXPECT_FALSE(r.data.presetHeader(2, p));                  // past the terminal record
    EXPECT_FALSE(r.data.sampleHeader(2, h));
    const uint8_t controls[20] = {'a', 1, 'b', 0x7F, 'c', 0, 'd'};
    EXPECT_EQ(sf2::nameText(controls), "a?b?c");
}

// A name prints as valid UTF-8: a UTF-8 character is kept, a control character (C1 too) shows
// as one '?', and each byte of no UTF-8 character as one '?'.
TEST(ZoneWalk, NamesBecomeValidUtf8) {
    const struct {
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {{'F', 'l', 0xC3, 0xBB, 't', 'e'}, "Fl\xC3\xBBte"}, // UTF-8 kept
        {{'F', 'l', 0xFB, 't', 'e'}, "Fl?te"},              // Latin-1
        {{'a', 0xC2, 0x85, 'b'}, "a?b"},                    // C1 control NEL
        {{0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x8E, 0xB9}, "\xE2\x82\xAC\xF0\x9F\x8E\xB9"}, // 3, 4 bytes
        {{0xC0, 0xAF, 'x'}, "??x"},         // overlong '/'
        {{0xED, 0xA0, 0x80}, "???"},        // a surrogate
        {{0xF4, 0x90, 0x80, 0x80}, "????"}, // past U+10FFFF
        {{0x80, 'x', 0xBF}, "?x?"},         // stray continuations
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9',  '0', '1',
          '2', '3', '4', '5', '6', '7', '8', '9', 0xC3, 0xBB},
         "1234567890123456789?"}, // the 20 bytes cut the character short
    };
    for (const auto& c : cases) {
        uint8_t name[21] = {};
        std::copy_n(c.bytes.begin(), std::min<size_t>(c.bytes.size(), 21), name);
        EXPECT_EQ(sf2::nameText(name), c.text) << ::testing::PrintToString(c.bytes);
    }
}

TEST(ZoneWalk, PresetValuesOfInstrumentOnlyGeneratorsAreIgnored) {
    // Every generator set at both levels (and in the preset's global zone): the instrument-only
    // ones keep the instrument's value, the others add the preset zone's.
    const int instrumentOnly[] = {0, 1, 2, 3, 4, 12, 45, 46, 47, 50, 54, 57, 58};
    const int added[] = {5, 8, 17, 48, 51, 52, 56};
    SoundfontWriter w;
    w.addSample(sample());
    w.addInstrument("i");
    std::vector<Gen> instrumentGens, presetGens, presetGlobalGens;
    for (const auto& list : {std::span<const int>(instrumentOnly), std::span<const int>(added)}) {
        for (int g : list) {
            instrumentGens.push_back(genValue(uint16_t(g), 10));
            presetGens.push_back(genValue(uint16_t(g), 3));
            presetGlobalGens.push_back(genValue(uint16_t(g), 1000));
        }
    }
    instrumentGens.push_back(genSampleId(0));
    presetGens.push_back(genInstrument(0));
    w.addInstrumentZone(instrumentGens);
    w.addInstrumentZone({genKeyRange(0, 1), genSampleId(0)}); // sets none of them
    w.addPreset("p", 0, 0);
    w.addPresetZone(presetGlobalGens);
    w.addPresetZone(presetGens);
    w.addPresetZone({genKeyRange(0, 1), genInstrument(0)}); // its global zone's values only
    LoadedRecords r(w);
    const auto zones = sf2::zonesOf(r.data, sf2::Level::Instrument, 0);
    const auto presetZones = sf2::zonesOf(r.data, sf2::Level::Preset, 0);
    ASSERT_EQ(zones.size(), 2u);
    ASSERT_EQ(presetZones.size(), 3u);
    const sf2::ZoneGenerators* presetGlobal = sf2::globalZone(presetZones);
    ASSERT_NE(presetGlobal, nullptr);
    for (int g = 0; g < sf2::kGeneratorCount; ++g) {
        EXPECT_EQ(sf2::instrumentOnly(g), std::ranges::count(instrumentOnly, g) == 1) << g;
    }
    for (int g : instrumentOnly) {
        EXPECT_EQ(sf2::combinedValue(g, zones[0], nullptr, presetZones[1], presetGlobal), 10) << g;
        EXPECT_EQ(sf2::combinedValue(g, zones[0], nullptr, presetZones[2], presetGlobal), 10) << g;
        EXPECT_EQ(sf2::combinedValue(g, zones[1], nullptr, presetZones[1], presetGlobal),
                  sf2::defaultAmount(g))
            << g;
    }
    for (int g : added) {
        EXPECT_EQ(sf2::combinedValue(g, zones[0], nullptr, presetZones[1], presetGlobal), 13) << g;
        EXPECT_EQ(sf2::combinedValue(g, zones[0], nullptr, presetZones[2], presetGlobal), 1010)
            << g;
    }
}
