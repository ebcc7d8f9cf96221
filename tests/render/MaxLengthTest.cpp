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

// A note that is never let go sounds until the render's tail after the song's last message runs
// out (--tail, 62 s unless given, never less than the release plus 2 s) or its maximum length
// comes: the render stops there, to the frame, says so, and fades the mix out over its last
// 20 ms (882 frames) instead of ending on a click.
TEST_F(RenderTest, AHeldNoteIsCutAtTheTailWithAFadeAndAWarning) {
    rendertest::writeConstantSoundfont(path("dc.sf2"));
    // The note at 0 s; the song's last message, a controller, at 1 s; no note-off.
    plughost::midi::writer::MidiFileWriter w(0, 500);
    w.addTrack().noteOn(0, 0, 60, 100).controller(1000, 0, 7, 100);
    ASSERT_TRUE(w.writeTo(path("held.mid")));
    const std::string tailWarning = "plughost render: warning: stopped at %.1f s, %.1f s after the "
                                    "song's last message, while notes still sounded; faded out "
                                    "over the last 20 ms (--tail to wait longer)\n";
    struct Case {
        std::vector<std::string> args;
        double end; // seconds
        bool atTail;
    };
    const std::vector<Case> cases{
        {{"--tail", "3"}, 4.0, true},
        {{}, 63.0, true},
        {{"--tail", "0"}, 3.2, true}, // the release (0.2 s unless given) plus 2 s
        {{"--max-length", "2.5"}, 2.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args{"render",         "--sf2", path("dc.sf2"),  "--midi",
                                      path("held.mid"), "-o",    path("held.wav")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = plughost(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (c.atTail) {
            char line[256];
            std::snprintf(line, sizeof line, tailWarning.c_str(), c.end, c.end - 1.0);
            EXPECT_EQ(run.err, line);
        } else {
            EXPECT_NE(run.err.find("warning: stopped at the maximum length, 2.5 s"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        const auto wav = readWav(path("held.wav"));
        ASSERT_TRUE(wav.ok);
        const size_t frames = size_t(c.end * 44100 + 0.5);
        ASSERT_EQ(wav.frames(), frames);
        const float level = wav.samples.at(2 * 22050); // at 0.5 s
        ASSERT_GT(std::fabs(level), 0.01f);
        // Full level up to the fade, then down to 1/882 of it at the last frame, step by step.
        EXPECT_NEAR(wav.samples.at(2 * (frames - 883)), level, 1e-4f * std::fabs(level));
        for (size_t f = frames - 882; f < frames; ++f) {
            const float expected = level * float(frames - f) / 882.0f;
            ASSERT_NEAR(wav.samples.at(2 * f), expected, 1e-4f * std::fabs(level)) << f;
        }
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
        // Without the effects, whose tail would add its seconds to the longest render.
        std::vector<std::string> args{"render",      "--midi",      path("endless.mid"), "-o",
                                      path("o.wav"), "--no-reverb", "--no-chorus"};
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
