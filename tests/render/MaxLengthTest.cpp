// A tiny file cannot ask for terabytes: a render stops at its maximum length, saying so, and one
// whose WAV file cannot fit the free space of its file system is refused before it starts.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <regex>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;

// One note, then a delta of 0x0FFFFFFF ticks at one tick to the quarter note: the track ends after
// 134217727.5 s at the default tempo of 120 quarter notes a minute.
void writeEndlessSong(const std::string& path) {
    plughost::midi::writer::MidiFileWriter w(0, 1);
    w.addTrack().noteOn(0, 0, 60, 100).endOfTrack(false).meta(0x0FFFFFFF, 0x2F, {});
    ASSERT_TRUE(w.writeTo(path));
}

TEST_F(RenderTest, RenderStopsAtItsMaximumLengthAndSaysSo) {
    writeEndlessSong(path("endless.mid"));
    for (const bool pcm16 : {false, true}) {
        std::vector<std::string> args{"render",       "--midi", path("endless.mid"),
                                      "--max-length", "2.5",    "--block",
                                      "128",          "-o",     path("o.wav")};
        if (pcm16) {
            args.push_back("--pcm16");
        }
        const auto run = plughost(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("warning: stopped at the maximum length, 2.5 s, before the song's "
                               "end at 134217727.5 s"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        const auto wav = readWav(path("o.wav"));
        ASSERT_TRUE(wav.ok);
        // To the frame, though 110250 is no multiple of the block.
        EXPECT_EQ(wav.frames(), size_t(110250));
        EXPECT_GT(wav.peak(), 0.01f); // the note sounds to the end
        EXPECT_NE(run.out.find("rendered 2.5 s"), std::string::npos) << run.out;
    }
}

TEST_F(RenderTest, RenderThatCannotFitIsRefusedBeforeItStarts) {
    writeEndlessSong(path("endless.mid"));
    // The song's end (its last message is at 0) and the block that passes it, in frames at
    // 192000 Hz: about 206 TB of stereo floats, more than any file system the tests run on has.
    const double endless = 134217727.5 * 192000 + 128;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        double bytes; // what the message must say the file needs
        std::string says;
    };
    const std::vector<Case> cases{
        {"four hours by default: 5.1 GB of floats, more than a WAV header counts",
         {},
         58 + 8 * 14400.0 * 44100,
         "\\(14400\\.0 s at 44100 Hz, 32-bit float\\) and a WAV file holds at most 4\\.3 GB; "
         "lower --max-length or --rate, or use --pcm16\n"},
        {"floats past the free space",
         {"--max-length", "1e9", "--rate", "192000"},
         58 + 8 * endless,
         "\\(134217727\\.5 s at 192000 Hz, 32-bit float\\) and its file system has [0-9.]+ [GM]B "
         "free; free some space or lower --max-length\n"},
        {"16-bit samples past the free space",
         {"--max-length", "1e9", "--rate", "192000", "--pcm16"},
         44 + 4 * endless,
         "\\(134217727\\.5 s at 192000 Hz, 16-bit\\) and its file system has [0-9.]+ [GM]B free; "
         "free some space or lower --max-length\n"},
    };
    const auto available = double(std::filesystem::space(folder_).available);
    for (const Case& c : cases) {
        if (c.bytes < 1e12 && c.bytes > available) {
            continue; // this file system is too full to tell the other reason apart
        }
        std::vector<std::string> args{"render", "--midi", path("endless.mid"), "-o", path("o.wav")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = plughost(args);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(run.err, m, std::regex("o\\.wav needs up to ([0-9.]+) GB " + c.says)))
            << c.what << ": " << run.err;
        EXPECT_NEAR(std::stod(m[1]), c.bytes / 1e9, 0.06) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(listing(), std::vector<std::string>{"endless.mid"}) << c.what;
    }
}

} // namespace
