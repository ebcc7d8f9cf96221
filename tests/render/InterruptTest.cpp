// An interrupted render leaves nothing behind: the temporary files of its outputs are removed and
// the command ends with the conventional status, 128 + the signal's number.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using rendertest::RenderTest;

namespace fs = std::filesystem;

TEST_F(RenderTest, InterruptedRenderRemovesItsTemporaryFiles) {
    // One note held for an hour: long enough to be caught in the middle.
    plughost::midi::writer::MidiFileWriter w(1, 480); // 960 ticks a second
    w.addTrack().noteOn(0, 0, 60, 100).noteOff(3600 * 960, 0, 60);
    ASSERT_TRUE(w.writeTo(path("long.mid")));

    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        const std::string what = std::string("signal ") + std::to_string(number);
        testsupport::StartedPlughost render(
            {"render", "--midi", path("long.mid"), "-o", path("o.wav"), "--plot", path("o.png")});
        ASSERT_TRUE(render.started()) << what;
        // Waits until the samples flow into the temporary WAV file (more than its header).
        bool rendering = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!rendering && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(folder_)) {
                const std::string name = e.path().filename().string();
                rendering |= name.rfind(".o.wav.partial.", 0) == 0 && fs::file_size(e, ec) > 4096;
            }
        }
        ASSERT_TRUE(rendering) << what << ": no temporary file grew";
        ASSERT_TRUE(render.signal(number)) << what;
        EXPECT_EQ(render.wait(), 128 + number) << what;
        EXPECT_EQ(listing(), std::vector<std::string>{"long.mid"}) << what;
    }
}

} // namespace
