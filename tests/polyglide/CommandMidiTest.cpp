// `plughost midi` run as a program on files the test writer makes.
#include "host/midi/writer/MidiFileWriter.h"
#include "tests/support/RunPlughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
    // A tempo of 0 would put the note-off on the note-on's instant.
    const std::string tempoZero = tempFile("command_midi_tempo_zero.mid");
    MidiFileWriter zero(0, 96);
    zero.addTrack().noteOn(0, 0, 60, 90).tempo(0, 0).noteOff(96, 0, 60);
    ASSERT_TRUE(zero.writeTo(tempoZero));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"midi", truncated}, 1, "truncated"},
        {{"midi", tempoZero}, 1, "tempo of 0 microseconds per quarter note"},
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
    std::remove(tempoZero.c_str());
}

// A song whose note-off comes 108 days after its note-on: tempo 0xFFFFFF us per quarter (16.8 s),
// then 0x0FFFFFF ticks of 480 a quarter. Left alone, the run would last that long.
std::string writeEndlessSong(const char* name) {
    MidiFileWriter w(0, 480);
    w.addTrack().tempo(0, 0xFFFFFF).noteOn(0, 0, 60, 100).noteOff(0x0FFFFFFF, 0, 60, 64);
    const std::string path = tempFile(name);
    EXPECT_TRUE(w.writeTo(path));
    return path;
}

// The run stops at --max-length (four hours unless given, as for render) and says so in one line
// on stderr; a song that ends before it runs whole, without a word.
TEST(CommandMidi, StopsAtTheMaximumLengthAndSaysSo) {
    // At 120 bpm: the note-on at 0 s, its note-off at 100 s (clock 100000 at 1000 Hz).
    MidiFileWriter w(0, 480);
    w.addTrack().noteOn(0, 0, 60, 100).noteOff(480 * 200, 0, 60, 64);
    const std::string path = tempFile("command_midi_max_length.mid");
    ASSERT_TRUE(w.writeTo(path));
    const std::string endless = writeEndlessSong("command_midi_endless.mid");
    struct Case {
        std::vector<std::string> arguments;
        uint64_t lastClockBelow; // every line's clock is below it
        bool noteOffPrinted;
        std::string warning; // "" for none
    };
    const std::vector<Case> cases = {
        {{path}, 101000, true, ""},
        {{path, "--max-length", "200"}, 101000, true, ""},
        {{path, "--max-length", "10"},
         10000,
         false,
         "plughost midi: warning: stopped at the maximum length, 10 s, before the song's last "
         "message at 100.0 s (--max-length to change it)\n"},
        {{path, "--max-length", "100.5"},
         100500,
         true,
         "plughost midi: warning: stopped at the maximum length, 100.5 s, within the second after "
         "the song's last message (--max-length to change it)\n"},
        {{endless},
         14400000,
         false,
         "plughost midi: warning: stopped at the maximum length, 14400 s, before the song's last "
         "message at 9382498.6 s (--max-length to change it)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments{"midi"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"--rate", "1000", "--block", "64"});
        const ProgramRun run = runPlughost(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.warning);
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(run.out.rfind("0 voice 0\n", 0), 0u) << run.out;
        const size_t before = run.out.rfind('\n', run.out.size() - 2);
        const size_t lastLine = before == std::string::npos ? 0 : before + 1;
        EXPECT_LT(std::stoull(run.out.substr(lastLine)), c.lastClockBelow) << run.out;
        EXPECT_EQ(run.out.find("midi 128 60 64") != std::string::npos, c.noteOffPrinted) << run.out;
    }
    const ProgramRun tooShort = runPlughost({"midi", path, "--max-length", "0.5"});
    EXPECT_EQ(tooShort.exitCode, 2);
    EXPECT_EQ(tooShort.err, "plughost midi: --max-length: \"0.5\" is not a number from 1 to "
                            "1000000000\n");
    std::remove(path.c_str());
    std::remove(endless.c_str());
}

// Lines reach a reader at the other end of a pipe as the run makes them, not when it ends: the
// first lines of a run that goes on for hours arrive while it still runs.
TEST(CommandMidi, LinesReachAPipeAsTheRunGoes) {
    const std::string endless = writeEndlessSong("command_midi_piped.mid");
    std::vector<std::string> argv = testsupport::plughostCommand();
    argv.insert(argv.end(), {"midi", endless});
    std::vector<char*> pointers;
    for (std::string& a : argv) {
        pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    ASSERT_EQ(spawned, 0);
    // Whatever arrives within 10 s, up to the first line that the note makes.
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find("midi 144 60 100\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd fd{ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    const bool stillRunning = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(ends[0]);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(text.rfind("0 voice 0\n", 0), 0u) << text;
    EXPECT_NE(text.find("1 midi 144 60 100\n"), std::string::npos) << text;
    std::remove(endless.c_str());
}

} // namespace
