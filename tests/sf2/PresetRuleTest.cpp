// The loader's preset rule: the preset's low 8 bits and the bank's low 16 bits as signed numbers,
// the first header of equal numbers in file order, never the terminal header.
#include "LoadedRecords.h"

#include "sf2/PresetRule.h"

#include <gtest/gtest.h>

using namespace sf2::writer;
using sf2test::LoadedRecords;

TEST(PresetRule, PresetsAreFoundBySignedPresetByteAndSixteenBitBankFirstInFileOrder) {
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {1, 2, 3, 4};
    w.addSample(s);
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    w.addPreset("bank 128", 0, 128); // 0
    w.addPresetZone({genInstrument(0)});
    w.addPreset("bank 300", 5, 300); // 1
    w.addPresetZone({genInstrument(0)});
    w.addPreset("preset 128", 128, 0); // 2
    w.addPresetZone({genInstrument(0)});
    w.addPreset("bank 300 again", 5, 300); // 3: never picked
    w.addPresetZone({genInstrument(0)});
    w.addPreset("bank 32768", 1, 32768); // 4: never picked
    w.addPresetZone({genInstrument(0)});
    LoadedRecords r(w);
    ASSERT_TRUE(r.opened);
    const struct {
        int32_t bank, preset;
        int index; // -1: none
    } cases[] = {
        {128, 0, 0},         {300, 5, 1},
        {44, 5, -1},  // 300's low byte is 44
        {0, 128, -1}, // -128 never equals 128
        {0, -128, -1},       {0, 1, -1},
        {65536 + 128, 0, 0}, // low 16 bits of the bank
        {128, 256, 0},       // low 8 bits of the preset
        {32768, 1, -1},      {-32768, 1, -1},
        {0, 0, -1}, // the terminal header (EOP, preset 0 bank 0) is never a preset
    };
    const sf2::PresetIndex presets(r.data);
    for (const auto& c : cases) {
        uint32_t index = 99;
        const bool found = sf2::findPreset(r.data, c.bank, c.preset, index);
        EXPECT_EQ(found, c.index >= 0) << c.bank << "/" << c.preset;
        if (found) {
            EXPECT_EQ(int(index), c.index) << c.bank << "/" << c.preset;
        }
        // The index answers as the rule does.
        uint32_t indexed = 99;
        const bool foundIndexed = presets.find(c.bank, c.preset, indexed);
        EXPECT_EQ(foundIndexed, c.index >= 0) << "index: " << c.bank << "/" << c.preset;
        if (foundIndexed) {
            EXPECT_EQ(int(indexed), c.index) << "index: " << c.bank << "/" << c.preset;
        }
    }
}

TEST(PresetRule, HeaderNumbersMatchPinValuesByTheirLowBitsAsSignedNumbers) {
    const struct {
        uint16_t headerBank, headerPreset;
        int32_t bank, preset;
        bool matches;
    } cases[] = {
        {0, 0, 0, 0, true},         {0, 0, 65536, 256, true},    {0, 127, 0, 127, true},
        {0, 127, 0, 383, true},     {0, 128, 0, 128, false},     {0, 255, 0, -1, false},
        {32767, 0, 32767, 0, true}, {32768, 0, 32768, 0, false}, {65535, 0, -1, 0, false},
        {1, 0, 65537, 0, true},     {1, 0, 0, 0, false},         {0, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sf2::presetMatches(c.headerBank, c.headerPreset, c.bank, c.preset), c.matches)
            << c.headerBank << ":" << c.headerPreset << " for " << c.bank << "/" << c.preset;
    }
}
