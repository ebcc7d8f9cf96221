// What plughost play sends to JACK is what plughost render writes for the same events at the same
// rate and block size: a sender of ours plays the test song into the MIDI input at exact frames,
// a recorder of ours keeps the two outputs, and from the sender's first cycle on the recording
// equals the render to float rounding. The song reaches every part of the voice that follows the
// channel live: program changes (one on the same frame as a note), drums on channel 10, the pedal
// holding a released note, the wheel.
//
// The servers run in synchronous mode (JackRig.h): a late cycle (an xrun; this machine's dummy
// backend reports some under load) still runs every client to its end, so none loses a cycle
// against the others and the comparison holds through xruns.
#include "tests/play/PlayFixture.h"
#include "tests/render/RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

namespace playtest {
namespace {

struct Comparison {
    int64_t xruns = 0;
    float before = 0.0f; // the largest sample before the first event
    double worst = 0.0;  // the largest difference from the render
    int64_t worstAt = -1;
    float peak = 0.0f; // of the recording over the render's length
};

class RecordingTest : public PlayTest {
protected:
    // The test song written to song.mid and rendered as plughost play runs it (44100 Hz, the
    // test server's block size): the reference both tests compare against.
    void renderSong(const std::vector<SongEvent>& song, rendertest::Wav& wav) {
        ASSERT_TRUE(writeSong(song, path("song.mid")));
        const auto render = testsupport::runPlughost({"render", "--sf2", DEMO_SOUNDFONT, "--midi",
                                                      path("song.mid"), "--rate", "44100",
                                                      "--block", "64", "-o", path("render.wav")});
        ASSERT_EQ(render.exitCode, 0) << render.err;
        wav = rendertest::readWav(path("render.wav"));
        ASSERT_TRUE(wav.ok);
    }

    // One run of the song through plughost play against the render's samples.
    void playAndCompare(const std::vector<SongEvent>& song, const rendertest::Wav& wav,
                        Comparison& c) {
        Recorder recorder(server_->name(), 10.0);
        Sender sender(server_->name(), senderEvents(song));
        ASSERT_TRUE(recorder.ok() && sender.ok());
        auto play =
            startPlay({"--sf2", DEMO_SOUNDFONT, "--connect-midi", sender.port(), "--connect-audio",
                       recorder.leftPort() + "," + recorder.rightPort()});
        ASSERT_TRUE(play->started());
        ASSERT_TRUE(waitFor(20.0, [&] { return recorder.connected() && sender.connected(); }))
            << play->output();
        const int64_t xrunsBefore = recorder.xruns();
        sender.go();
        const auto frames = static_cast<int64_t>(wav.frames());
        ASSERT_TRUE(waitFor(10.0, [&] {
            const int64_t at = recorder.indexOfCycle(sender.startFrame());
            return at >= 0 && recorder.frames() >= at + frames + 4410;
        }));
        c.xruns = recorder.xruns() - xrunsBefore;
        recorder.stop();
        ASSERT_TRUE(play->signal(SIGINT));
        EXPECT_EQ(play->wait(10.0), 128 + SIGINT) << play->output();

        // Aligned at the sender's first cycle.
        const int64_t start = recorder.indexOfCycle(sender.startFrame());
        ASSERT_GE(start, 0);
        for (int64_t k = 0; k < start; ++k) {
            c.before = std::max({c.before, std::fabs(recorder.left()[size_t(k)]),
                                 std::fabs(recorder.right()[size_t(k)])});
        }
        for (int64_t k = 0; k < frames; ++k) {
            for (int side = 0; side < 2; ++side) {
                const float recorded =
                    (side == 0 ? recorder.left() : recorder.right())[size_t(start + k)];
                const double d =
                    std::fabs(double(recorded) - double(wav.samples[size_t(2 * k + side)]));
                c.peak = std::max(c.peak, std::fabs(recorded));
                if (d > c.worst) {
                    c.worst = d;
                    c.worstAt = k;
                }
            }
        }
    }
};

TEST_F(RecordingTest, RecordingFromTheFirstCycleEqualsTheRender) {
    const std::vector<SongEvent> song = testSong();
    rendertest::Wav wav;
    ASSERT_NO_FATAL_FAILURE(renderSong(song, wav));
    ASSERT_EQ(wav.channels, 2);
    ASSERT_GT(wav.peak(), 0.05f);

    Comparison c;
    playAndCompare(song, wav, c);
    if (HasFatalFailure()) {
        return;
    }
    std::printf("%lld xruns; %zu frames, peak %.4f (render %.4f), largest difference %.3g at "
                "frame %lld\n",
                static_cast<long long>(c.xruns), wav.frames(), double(c.peak), double(wav.peak()),
                c.worst, static_cast<long long>(c.worstAt));
    EXPECT_GT(c.peak, 0.05f);
    EXPECT_EQ(c.before, 0.0f) << "plughost sounded before the first event";
    EXPECT_LE(c.worst, 1e-6) << "at frame " << c.worstAt;
}

// With --midi the song is fed through the same path by its times from plughost's first cycle;
// plughost exits 0 once its voices have fallen silent. Its first cycle is not known to the
// recorder, so the recording is aligned by the first sound, which must fall on a cycle boundary
// away from the render's.
TEST_F(RecordingTest, SongFilePlaysThroughTheSamePathAndExits0WhenSilent) {
    const std::vector<SongEvent> song = testSong();
    rendertest::Wav wav;
    ASSERT_NO_FATAL_FAILURE(renderSong(song, wav));

    std::vector<float> renderLeft;
    for (size_t k = 0; k < wav.frames(); ++k) {
        renderLeft.push_back(wav.samples[2 * k]);
    }
    const auto firstSound = [](const std::vector<float>& left, int64_t frames) {
        for (int64_t k = 0; k < frames; ++k) {
            if (left[size_t(k)] != 0.0f) {
                return k;
            }
        }
        return int64_t{-1};
    };
    const int64_t rendered = firstSound(renderLeft, static_cast<int64_t>(wav.frames()));
    ASSERT_GE(rendered, 0);

    // One run: plughost plays the song to a recorder until it exits; what it played, aligned by
    // the first sound, against the render.
    struct Run {
        int64_t start = -1; // the recording's frame of the render's first
        int64_t frames = 0; // compared
        double worst = 1.0; // largest difference
    };
    const auto playOnce = [&](Run& run) {
        Recorder recorder(server_->name(), 10.0);
        ASSERT_TRUE(recorder.ok());
        auto play =
            startPlay({"--sf2", DEMO_SOUNDFONT, "--midi", path("song.mid"), "--connect-audio",
                       recorder.leftPort() + "," + recorder.rightPort()});
        ASSERT_EQ(play->wait(30.0), 0) << play->output();
        recorder.stop();
        const int64_t recorded = firstSound(recorder.left(), recorder.frames());
        ASSERT_GE(recorded, 0) << "nothing was heard";
        run.start = recorded - rendered;
        ASSERT_GE(run.start, 0);
        // Everything it played before exiting: at least the render's sounding part.
        ASSERT_GE(recorder.frames(), run.start + rendered + 1);
        run.frames =
            std::min<int64_t>(static_cast<int64_t>(wav.frames()), recorder.frames() - run.start);
        run.worst = 0.0;
        for (int64_t k = 0; k < run.frames; ++k) {
            run.worst = std::max({run.worst,
                                  std::fabs(double(recorder.left()[size_t(run.start + k)]) -
                                            double(wav.samples[size_t(2 * k)])),
                                  std::fabs(double(recorder.right()[size_t(run.start + k)]) -
                                            double(wav.samples[size_t(2 * k + 1)]))});
        }
    };
    // The song is timed by plughost's own cycles from its first; a cycle the loaded machine runs
    // late can put that first cycle off the recorder's and shift what follows. A run that does not
    // match is played again, up to three times; the last run is the one judged.
    Run run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = Run{};
        playOnce(run);
        if (HasFatalFailure() || (run.start % kPeriod == 0 && run.worst <= 1e-6)) {
            break;
        }
    }
    std::printf("--midi: %lld of %zu frames compared, largest difference %.3g\n",
                static_cast<long long>(run.frames), wav.frames(), run.worst);
    EXPECT_EQ(run.start % kPeriod, 0) << "the song did not start on a cycle boundary";
    EXPECT_GT(run.frames, static_cast<int64_t>(wav.frames()) * 9 / 10);
    EXPECT_LE(run.worst, 1e-6);
}

} // namespace
} // namespace playtest
