// plughost play's faults against a real server: no server, the server going away while playing,
// the signals that end it, and a MIDI port flooded with more events than a cycle holds.
#include "tests/play/PlayFixture.h"
#include "tests/support/RunPlughost.h"

#include <algorithm>
#include <csignal>

namespace playtest {
namespace {

size_t lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(PlayTest, NoServerSaysHowToStartOneAndExits1) {
    std::vector<std::string> argv = {"--server", server_->name() + "_absent", "--sf2",
                                     DEMO_SOUNDFONT};
    auto play = startPlay(argv);
    ASSERT_EQ(play->wait(20.0), 1);
    const std::string out = play->output();
    EXPECT_EQ(lines(out), 1u) << out;
    EXPECT_NE(out.find("no JACK server"), std::string::npos) << out;
    EXPECT_NE(out.find("jackd -d"), std::string::npos) << out;
}

// A server at a rate the voices are not made for: plughost says so once and plays on (the song
// ends and it exits 0).
TEST_F(PlayTest, ARateTheVoicesAreNotMadeForIsSaidOnce) {
    JackServer slow(4000);
    std::string why;
    if (!slow.start(why)) {
        GTEST_SKIP() << why; // a dummy backend that refuses 4000 Hz is not ours to test
    }
    ASSERT_TRUE(writeSong({{0, {0x90, 60, 100}}, {400, {0x80, 60, 0}}}, path("short.mid")));
    auto play =
        startPlay({"--server", slow.name(), "--sf2", DEMO_SOUNDFONT, "--midi", path("short.mid")});
    ASSERT_EQ(play->wait(30.0), 0) << play->output();
    const std::string out = play->output();
    size_t said = 0;
    for (size_t at = out.find("4000 Hz"); at != std::string::npos;
         at = out.find("4000 Hz", at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 1u) << out;
    EXPECT_NE(out.find("warning: the JACK server runs at 4000 Hz"), std::string::npos) << out;
}

// On a terminal (a pseudo-terminal of script(1)) one status line is refreshed in place; its output
// to a file has none.
TEST_F(PlayTest, TheStatusLineShowsOnATerminalOnly) {
    ASSERT_TRUE(writeSong({{0, {0x90, 60, 100}}, {30000, {0x80, 60, 0}}}, path("short.mid")));
    auto toFile = startPlay({"--sf2", DEMO_SOUNDFONT, "--midi", path("short.mid")});
    ASSERT_EQ(toFile->wait(30.0), 0) << toFile->output();
    EXPECT_EQ(toFile->output().find("DSP load"), std::string::npos) << toFile->output();

    std::string command;
    for (const std::string& word : testsupport::plughostCommand()) {
        command += "'" + word + "' ";
    }
    command += "play --server '" + server_->name() + "' --sf2 '" + DEMO_SOUNDFONT + "' --midi '" +
               path("short.mid") + "'";
    Child onTerminal({"/usr/bin/script", "-qec", command, "/dev/null"}, path("terminal.log"));
    ASSERT_TRUE(onTerminal.started());
    ASSERT_EQ(onTerminal.wait(30.0), 0) << onTerminal.output();
    const std::string out = onTerminal.output();
    EXPECT_NE(out.find("\rvoices "), std::string::npos) << out;
    EXPECT_NE(out.find("DSP load"), std::string::npos) << out;
    EXPECT_NE(out.find("xruns"), std::string::npos) << out;
    // Refreshed in place: carriage returns, and the line ended once, at the end.
    EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

// plughost play, started live and connected to a recorder of ours (so it is running).
class RunningPlay : public PlayTest {
protected:
    std::unique_ptr<Child> startRunning(Recorder& recorder,
                                        const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--sf2", DEMO_SOUNDFONT, "--connect-audio",
                                         recorder.leftPort() + "," + recorder.rightPort()};
        args.insert(args.end(), more.begin(), more.end());
        auto play = startPlay(args);
        EXPECT_TRUE(waitFor(20.0, [&] { return recorder.connected(); })) << play->output();
        return play;
    }
};

TEST_F(RunningPlay, ServerGoneWhilePlayingSaysSoAndExits1) {
    Recorder recorder(server_->name(), 2.0);
    ASSERT_TRUE(recorder.ok());
    auto play = startRunning(recorder);
    server_->kill();
    ASSERT_EQ(play->wait(10.0), 1) << play->output();
    const std::string out = play->output();
    EXPECT_EQ(lines(out), 1u) << out;
    EXPECT_NE(out.find("the JACK server went away"), std::string::npos) << out;
}

TEST_F(RunningPlay, SignalsCloseTheClientAndExitWith128PlusTheSignal) {
    for (const int signal : {SIGINT, SIGTERM}) {
        Recorder recorder(server_->name(), 2.0);
        ASSERT_TRUE(recorder.ok());
        auto play = startRunning(recorder);
        ASSERT_TRUE(play->signal(signal));
        EXPECT_EQ(play->wait(10.0), 128 + signal) << "signal " << signal << ": " << play->output();
        // The client is gone from the server: our inputs lost their connections.
        EXPECT_TRUE(waitFor(5.0, [&] { return !recorder.connected(); })) << "signal " << signal;
    }
}

TEST_F(RunningPlay, FloodedMidiPortDropsAndCountsWhatACycleCannotHold) {
    // 3000 notes (6000 events) into one cycle of 64 frames; the port takes what fits in its
    // buffer, plughost takes 512 and drops the rest.
    std::vector<TimedEvent> flood;
    for (int i = 0; i < 3000; ++i) {
        const auto key = static_cast<uint8_t>(30 + i % 60);
        flood.push_back({i % 64, {0x90, key, 100}});
        flood.push_back({i % 64, {0x80, key, 0}});
    }
    Recorder recorder(server_->name(), 4.0);
    Sender sender(server_->name(), flood);
    ASSERT_TRUE(recorder.ok() && sender.ok());
    auto play = startRunning(recorder, {"--connect-midi", sender.port()});
    ASSERT_TRUE(waitFor(10.0, [&] { return sender.connected(); }));
    sender.go();
    ASSERT_TRUE(waitFor(5.0, [&] { return sender.done(); }));
    // It goes on with its cycles: the recorder still hears from it half a second later.
    const int64_t after = recorder.frames();
    ASSERT_TRUE(waitFor(5.0, [&] { return recorder.frames() > after + kRate / 2; }));
    ASSERT_TRUE(play->running()) << play->output();
    ASSERT_TRUE(play->signal(SIGINT));
    ASSERT_EQ(play->wait(10.0), 128 + SIGINT) << play->output();
    ASSERT_GT(sender.written(), 512);
    const std::string expected = "plughost play: dropped " +
                                 std::to_string(sender.written() - 512) +
                                 " MIDI messages that came beyond a cycle's room\n";
    EXPECT_EQ(play->output(), expected);
}

} // namespace
} // namespace playtest
