// `plughost midi` run as a program on files the test writer makes.
#include "host/midi/writer/MidiFileWriter.h"
#include "tests/support/RunPlughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using plughost::midi::writer::MidiFileWriter;
using testsupport::ProgramRun;
using testsupport::runPlughost;

std::string tempFile(const char* name) {
    return ::testing::TempDir() + name;
}

// Two overlapping notes with Max Polyphony 1: the second takes the voice over. Format 1, tempo
// track and note track apart, so the merge and the tempo map are on the path too. At 120 bpm and
// 480 ticks a quarter, tick 480 is 0.5 s (clock 22050 at 44100) and tick 960 is 1 s.
TEST(CommandMidi, PrintsWhatTheModuleSends) {
    MidiFileWriter w(1, 480);
    w.addTrack().tempo(0, 500000);
    w.addTrack()
        .noteOn(0, 0, 60, 100)
        .noteOn(480, 0, 64, 100)
        .noteOff(480, 0, 60, 64)
        .noteOff(0, 0, 64, 64)
        .noteOn(0, 5, 70, 100); // another channel: dropped
    const std::string path = tempFile("command_midi_takeover.mid");
    ASSERT_TRUE(w.writeTo(path));
    const ProgramRun run = runPlughost({"midi", path, "--max-poly", "1", "--poly-active", "1",
                                        "--glide", "Chord", "--notemod", "3+"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // By hand: the open reports voice 0; the first note-on (clock 0) sets the modifier's first
    // level 0 and the chord glide to note 60 at its own clock, leaves at clock 1 (note-ons never
    // share a clock with the open's last note-on time 0) and reports its voice Gate.Comp (3)
    // later; the second takes voice 1 over and ends note 60 itself; 60's own key-up is dropped.
    EXPECT_EQ(run.out, "0 voice 0\n"
                       "0 notemod 0\n"
                       "0 glide 0.425\n"
                       "1 midi 144 60 100\n"
                       "4 voice 1\n"
                       "22050 notemod 0.5\n"
                       "22050 midi 128 60 64\n"
                       "22050 midi 144 64 100\n"
                       "22053 voice 1\n"
                       "44100 midi 128 64 64\n");
    std::remove(path.c_str());
}

// Options reach their pins: channel 6 (index 5), transpose, Off.Comp, the rate.
TEST(CommandMidi, OptionsSetThePins) {
    MidiFileWriter w(0, 96);
    w.addTrack().noteOn(0, 5, 60, 90).noteOff(0, 5, 60, 0).noteOn(96, 0, 62, 90);
    const std::string path = tempFile("command_midi_options.mid");
    ASSERT_TRUE(w.writeTo(path));
    const ProgramRun run =
        runPlughost({"midi", path, "--channel", "6", "--transpose", "-12", "--off-comp", "100",
                     "--gate-comp", "0", "--rate", "1000", "--block", "16"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The open says voice 0; the first reports: Glide Mode OFF sets 0.5, NoteMod Mode Off sets 0,
    // and with polyphony off the reports of Polyphony Active and Mono Mode each reset the
    // modifier and say voice 0. The note leaves at 1 and its key-up trails it by Off.Comp.
    EXPECT_EQ(run.out, "0 voice 0\n"
                       "0 glide 0.5\n"
                       "0 notemod 0\n"
                       "0 notemod 0\n"
                       "0 voice 0\n"
                       "0 notemod 0\n"
                       "0 voice 0\n"
                       "1 midi 149 48 90\n"
                       "1 voice 1\n"
                       "101 midi 133 48 0\n");
    std::remove(path.c_str());
}

TEST(CommandMidi, RefusesBadFilesAndOptionsWithOneLine) {
    const std::string truncated = tempFile("command_midi_truncated.mid");
    MidiFileWriter w(0, 96);
    w.addTrack().noteOn(0, 0, 60, 90);
    auto bytes = w.bytes();
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(plughost::midi::writer::writeFileBytes(truncated, bytes));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"midi", truncated}, 1, "truncated"},
        {{"midi", tempFile("command_midi_missing.mid")}, 1, "cannot open"},
        {{"midi", truncated, "--max-poly", "33"}, 2, "--max-poly"},
        {{"midi", truncated, "--channel", "0"}, 2, "--channel"},
        {{"midi", truncated, "--notemod", "9+"}, 2, "--notemod"},
        {{"midi", truncated, "--off-comp", "11"}, 2, "--off-comp"},
        {{"midi"}, 2, "no MIDI file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ProgramRun run = runPlughost(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    std::remove(truncated.c_str());
}

} // namespace
