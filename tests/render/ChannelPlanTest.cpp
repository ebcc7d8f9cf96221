// Every channel through its own chain: presets follow program changes at their time, channel 10
// plays bank 128, a preset the file lacks falls back as a General MIDI synthesizer does, and
// --channel / --bank / --preset still narrow the render. The SoundFont's presets each play a
// constant of their own level, so the mix shows which preset sounded.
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

constexpr int kRate = 44100;

// Presets 0:0 "Up" (+2000), 0:1 "Down" (-4000) and 128:0 "Kit" (+8000), each a looped constant.
void writeLevelsSoundfont(const std::string& path) {
    rendertest::writeConstantSoundfont(
        path, {{0, 0, "Up", 2000}, {0, 1, "Down", -4000}, {128, 0, "Kit", 8000}});
}

// Ticks of 1 ms (division 500 at 120 beats a minute). Channel 1: a note at 0 s, program 1 at
// 1 s, a note at 1.5 s. Channel 10: a note at 0.5 s. Channel 2: bank 8, program 1 (which the
// file lacks) twice, a note at 2 s. Every note lasts 0.3 s at velocity 100.
void writeSong(const std::string& path) {
    MidiFileWriter f(1, 500);
    f.addTrack()
        .noteOn(0, 0, 60, 100)
        .noteOff(300, 0, 60)
        .programChange(700, 0, 1)
        .noteOn(500, 0, 60, 100)
        .noteOff(300, 0, 60);
    f.addTrack().noteOn(500, 9, 38, 100).noteOff(300, 9, 38);
    f.addTrack()
        .controller(0, 1, 0, 8)
        .programChange(0, 1, 1)
        .programChange(10, 1, 1)
        .noteOn(1990, 1, 60, 100)
        .noteOff(300, 1, 60);
    f.writeTo(path);
}

float leftAt(const rendertest::Wav& wav, double seconds) {
    return wav.samples.at(2 * size_t(seconds * kRate));
}

// Levels of one preset against another: each voice runs through its filter, whose settled output
// matches a constant to float rounding, not bit for bit.
::testing::AssertionResult levelIs(float actual, float expected) {
    if (std::fabs(actual - expected) <= 1e-5f * std::fabs(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST_F(RenderTest, EveryChannelPlaysThePresetsItsSongSelects) {
    writeLevelsSoundfont(path("levels.sf2"));
    writeSong(path("song.mid"));
    const auto run = plughost(
        {"render", "--sf2", path("levels.sf2"), "--midi", path("song.mid"), "-o", path("all.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wav = readWav(path("all.wav"));
    ASSERT_TRUE(wav.ok);

    const float up = leftAt(wav, 0.1); // channel 1, program 0
    ASSERT_GT(up, 0.0f);
    EXPECT_TRUE(levelIs(leftAt(wav, 0.6), 4.0f * up));  // channel 10: bank 128, the kit
    EXPECT_TRUE(levelIs(leftAt(wav, 1.6), -2.0f * up)); // channel 1 after its program change
    EXPECT_TRUE(levelIs(leftAt(wav, 2.1), -2.0f * up)); // channel 2: 8:1 fell back to 0:1
    EXPECT_EQ(leftAt(wav, 1.2), 0.0f);                  // nothing sounds between the notes

    EXPECT_NE(run.out.find("ch 1: 0:0 Up, 0:1 Down, 2 notes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ch 2: 0:1 Down, 1 notes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ch 10: 128:0 Kit, 1 notes\n"), std::string::npos) << run.out;
    // The fallback is said once, though the song asks for it twice.
    EXPECT_EQ(run.err, "plughost render: warning: " + path("levels.sf2") +
                           " has no preset 1 in bank 8; playing 0:1 Down instead\n");
}

// A channel line names each preset once, in the order first played, at most eight of them, and
// counts the changes when the channel came back to one: a song of many program changes gives a
// short line.
TEST_F(RenderTest, AChannelLineNamesEachPresetOnce) {
    static const char* const names[] = {"P0", "P1", "P2", "P3", "P4",  "P5",
                                        "P6", "P7", "P8", "P9", "P10", "P11"};
    std::vector<rendertest::ConstantPreset> presets;
    for (uint16_t p = 0; p < 12; ++p) {
        presets.push_back({0, p, names[p], 1000});
    }
    rendertest::writeConstantSoundfont(path("twelve.sf2"), presets);
    // Ticks of 1 ms. Channel 1: programs 0, 1, 0, 1, ... 40 of them, a note. Channel 2: programs
    // 0 to 11, a note. Channel 3: programs 3, 3, 5, a note.
    MidiFileWriter f(1, 500);
    auto& one = f.addTrack();
    for (int k = 0; k < 40; ++k) {
        one.programChange(k == 0 ? 0 : 10, 0, k % 2);
    }
    one.noteOn(10, 0, 60, 100).noteOff(100, 0, 60);
    auto& two = f.addTrack();
    for (int k = 0; k < 12; ++k) {
        two.programChange(k == 0 ? 0 : 10, 1, k);
    }
    two.noteOn(10, 1, 60, 100).noteOff(100, 1, 60);
    f.addTrack()
        .programChange(0, 2, 3)
        .programChange(10, 2, 3)
        .programChange(10, 2, 5)
        .noteOn(10, 2, 60, 100)
        .noteOff(100, 2, 60);
    ASSERT_TRUE(f.writeTo(path("changes.mid")));
    const auto run = plughost({"render", "--sf2", path("twelve.sf2"), "--midi", path("changes.mid"),
                               "-o", path("changes.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("rendered")),
              "ch 1: 0:0 P0, 0:1 P1 (39 changes), 1 notes\n"
              "ch 2: 0:0 P0, 0:1 P1, 0:2 P2, 0:3 P3, 0:4 P4, 0:5 P5, 0:6 P6, 0:7 P7 and 4 more, "
              "1 notes\n"
              "ch 3: 0:3 P3, 0:5 P5, 1 notes\n");
}

TEST_F(RenderTest, ChannelAndForcedPresetNarrowTheRender) {
    writeLevelsSoundfont(path("levels.sf2"));
    writeSong(path("song.mid"));
    const auto all = plughost(
        {"render", "--sf2", path("levels.sf2"), "--midi", path("song.mid"), "-o", path("all.wav")});
    const auto one = plughost({"render", "--sf2", path("levels.sf2"), "--midi", path("song.mid"),
                               "--channel", "10", "-o", path("one.wav")});
    const auto forced = plughost({"render", "--sf2", path("levels.sf2"), "--midi", path("song.mid"),
                                  "--bank", "0", "--preset", "1", "-o", path("forced.wav")});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    const auto a = readWav(path("all.wav"));
    const auto b = readWav(path("one.wav"));
    const auto c = readWav(path("forced.wav"));
    const float up = leftAt(a, 0.1);
    // Channel 10 alone: its note only.
    EXPECT_EQ(leftAt(b, 0.1), 0.0f);
    EXPECT_TRUE(levelIs(leftAt(b, 0.6), 4.0f * up));
    EXPECT_EQ(leftAt(b, 1.6), 0.0f);
    EXPECT_EQ(one.out.rfind("ch 10: 128:0 Kit, 1 notes\n", 0), 0u) << one.out;
    // 0:1 forced on every channel, the kit's included; no program change switches it.
    for (const double t : {0.1, 0.6, 1.6, 2.1}) {
        EXPECT_TRUE(levelIs(leftAt(c, t), -2.0f * up)) << t;
    }
    EXPECT_TRUE(forced.err.empty()) << forced.err;
}

// A forced preset is what the loader selects with those numbers: it compares the preset's low 8
// bits and the bank's low 16 bits, each as a signed number, with the file's headers. The warning
// says what it plays, and the render plays that. The file has headers 0:256, 0:200 and 40000:0
// too, which the loader never selects.
TEST_F(RenderTest, AForcedPresetIsWhatTheLoaderSelectsWithItsNumbers) {
    rendertest::writeConstantSoundfont(path("wide.sf2"), {{0, 0, "Up", 2000},
                                                          {0, 1, "Down", -4000},
                                                          {0, 256, "Wide", 1000},
                                                          {0, 200, "High", 3000},
                                                          {40000, 0, "Far", 500}});
    writeSong(path("song.mid"));
    const std::string warning = "plughost render: warning: " + path("wide.sf2") + " has ";
    const std::string unreadable = " that the loader can select (it reads the preset's low 8 "
                                   "bits and the bank's low 16 bits as signed numbers)";
    const struct {
        const char* bank;
        const char* preset;
        float level; // of 0:0's
        std::string err;
        const char* channel1;
    } cases[] = {
        {"0", "1", -2.0f, "", "ch 1: 0:1 Down"},
        {"0", "256", 1.0f,
         warning + "no preset 256 in bank 0" + unreadable + "; playing 0:0 Up, which these " +
             "numbers select\n",
         "ch 1: 0:0 Up"},
        {"0", "257", -2.0f,
         warning + "no preset 257 in bank 0" + unreadable +
             "; playing 0:1 Down, which these numbers select\n",
         "ch 1: 0:1 Down"},
        {"0", "200", 0.0f,
         warning + "no preset 200 in bank 0" + unreadable + "; rendering silence\n",
         "ch 1: 0:200 High"},
        {"40000", "0", 0.0f,
         warning + "no preset 0 in bank 40000" + unreadable + "; rendering silence\n",
         "ch 1: 40000:0 Far"},
        {"0", "7", 0.0f, warning + "no preset 7 in bank 0; rendering silence\n", "ch 1: 0:7 ?"},
    };
    const auto reference = plughost({"render", "--sf2", path("wide.sf2"), "--midi",
                                     path("song.mid"), "--preset", "0", "-o", path("ref.wav")});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const float up = leftAt(readWav(path("ref.wav")), 0.1);
    ASSERT_GT(up, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bank) + ":" + c.preset);
        const auto run = plughost({"render", "--sf2", path("wide.sf2"), "--midi", path("song.mid"),
                                   "--bank", c.bank, "--preset", c.preset, "-o", path("out.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out.rfind(c.channel1, 0), 0u) << run.out;
        EXPECT_EQ(leftAt(readWav(path("out.wav")), 0.1), c.level * up);
    }
}

} // namespace

// One note may start at most 256 layers (fluidsynth's default polyphony): a preset beyond it is
// planned as one the file lacks, with the reason in its warning, and its fallback plays. Preset
// 0:1 pairs `presetZones` zones on key 60 with an instrument of `instrumentZones` zones, and as
// many zones below key 60 again: the bound is on one note's layers, not on the preset's pairs.
TEST_F(RenderTest, APresetOfMoreLayersOnANoteThanTheMostFallsBack) {
    const struct {
        int presetZones;
        int instrumentZones;
        std::string err; // after "warning: FILE has "
        const char* channel1;
    } cases[] = {
        {16, 16, "", "ch 1: 0:1 Many, 1 notes\n"},
        {20, 15,
         "preset 0:1 Many that starts up to 300 layers on one note; the most is 256 layers on one "
         "note; playing 0:0 One instead\n",
         "ch 1: 0:0 One, 1 notes\n"},
    };
    MidiFileWriter song(1, 500);
    song.addTrack().programChange(0, 0, 1).noteOn(0, 0, 60, 100).noteOff(200, 0, 60);
    ASSERT_TRUE(song.writeTo(path("song.mid")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presetZones * c.instrumentZones);
        SoundfontWriter w;
        w.addSample(rendertest::constantLoop(100));
        w.addInstrument("one");
        w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
        w.addInstrument("many");
        for (int z = 0; z < c.instrumentZones; ++z) {
            w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
        }
        w.addPreset("One", 0, 0);
        w.addPresetZone({genInstrument(0)});
        w.addPreset("Many", 1, 0);
        for (int z = 0; z < 2 * c.presetZones; ++z) {
            w.addPresetZone(
                {z < c.presetZones ? genKeyRange(60, 60) : genKeyRange(0, 59), genInstrument(1)});
        }
        const std::string sf2 = path("layers.sf2");
        writeFileBytes(sf2, w.build());
        const auto run = plughost(
            {"render", "--sf2", sf2, "--midi", path("song.mid"), "-o", path("layers.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err,
                  c.err.empty() ? c.err : "plughost render: warning: " + sf2 + " has " + c.err);
        EXPECT_EQ(run.out.substr(0, run.out.find("rendered")), c.channel1);
        const auto wav = readWav(path("layers.wav"));
        ASSERT_TRUE(wav.ok);
        EXPECT_TRUE(wav.finite());
        EXPECT_GT(wav.peak(), 0.0f);
    }
}
