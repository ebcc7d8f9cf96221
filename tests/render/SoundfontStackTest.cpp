// A stack of SoundFonts (--sf2 A --sf2 B): each preset plays from the first file, in the order
// given, that has it; each file's own presets fill in the rest; plughost sf2 lists each file and
// marks what the stack takes from an earlier one.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <cmath>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

struct Preset {
    const char* name;
    uint16_t preset;
    int16_t level;
};

// One looped constant per preset, bank 0.
void writeStackFile(const std::string& path, const std::vector<Preset>& presets) {
    SoundfontWriter w;
    for (size_t i = 0; i < presets.size(); ++i) {
        w.addSample(rendertest::constantLoop(presets[i].level));
        w.addInstrument(presets[i].name);
        w.addInstrumentZone({genValue(54, 1), genSampleId(uint16_t(i))});
    }
    for (size_t i = 0; i < presets.size(); ++i) {
        w.addPreset(presets[i].name, presets[i].preset, 0);
        w.addPresetZone({genInstrument(uint16_t(i))});
    }
    writeFileBytes(path, w.build());
}

TEST_F(RenderTest, AStackPlaysEachPresetFromTheFirstFileThatHasIt) {
    writeStackFile(path("a.sf2"), {{"A Zero", 0, 8000}});
    writeStackFile(path("b.sf2"), {{"B Zero", 0, 2000}, {"B One", 1, 4000}});
    // Program 0 on channel 1, program 1 on channel 2, a note on each.
    MidiFileWriter f(0, 500);
    f.addTrack()
        .programChange(0, 0, 0)
        .programChange(0, 1, 1)
        .noteOn(0, 0, 60, 127)
        .noteOn(0, 1, 60, 127)
        .noteOff(500, 0, 60)
        .noteOff(0, 1, 60);
    ASSERT_TRUE(f.writeTo(path("two.mid")));
    struct Case {
        std::vector<std::string> stack;
        const char* channel1;
        int16_t level1;
    };
    for (const Case& c : {Case{{"a.sf2", "b.sf2"}, "ch 1: 0:0 A Zero, 1 notes", 8000},
                          Case{{"b.sf2", "a.sf2"}, "ch 1: 0:0 B Zero, 1 notes", 2000}}) {
        std::vector<std::string> args{"render", "--midi", path("two.mid")};
        for (const std::string& file : c.stack) {
            args.insert(args.end(), {"--sf2", path(file)});
        }
        const auto both = plughost([&] {
            auto a = args;
            a.insert(a.end(), {"-o", path("both.wav")});
            return a;
        }());
        ASSERT_EQ(both.exitCode, 0) << both.err;
        EXPECT_NE(both.out.find(c.channel1), std::string::npos) << both.out;
        EXPECT_NE(both.out.find("ch 2: 0:1 B One, 1 notes"), std::string::npos) << both.out;
        // Each channel alone: the levels of the files' samples.
        double level[2] = {};
        for (int ch = 1; ch <= 2; ++ch) {
            auto a = args;
            a.insert(a.end(), {"--channel", std::to_string(ch), "-o", path("one.wav")});
            ASSERT_EQ(plughost(a).exitCode, 0);
            const auto wav = readWav(path("one.wav"));
            ASSERT_TRUE(wav.ok);
            level[ch - 1] = wav.samples.at(2 * 22050);
        }
        ASSERT_GT(level[1], 0.0);
        EXPECT_NEAR(level[0] / level[1], c.level1 / 4000.0, 1e-4) << c.channel1;
    }
}

TEST_F(RenderTest, TheSf2CommandListsEachFileOfAStack) {
    writeStackFile(path("a.sf2"), {{"A Zero", 0, 8000}});
    writeStackFile(path("b.sf2"), {{"B Zero", 0, 2000}, {"B One", 1, 4000}});
    const auto run = plughost({"sf2", path("a.sf2"), path("b.sf2")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, path("a.sf2") + ":\n0 0 A Zero\n\n" + path("b.sf2") +
                           ":\n0 0 B Zero\tnot selectable: the stack plays " + path("a.sf2") +
                           "'s\n0 1 B One\n");
    // One file lists as it always did.
    EXPECT_EQ(plughost({"sf2", path("b.sf2")}).out, "0 0 B Zero\n0 1 B One\n");
}

} // namespace
