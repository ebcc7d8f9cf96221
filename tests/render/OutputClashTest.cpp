// An output may be neither an input nor another output of the same command, whatever the names
// look like: the command refuses with one line, exit status 1, and writes nothing.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <sys/stat.h>

namespace {

using rendertest::readText;
using rendertest::RenderTest;

namespace fs = std::filesystem;

TEST_F(RenderTest, OutputsThatAreInputsOrEachOtherAreRefused) {
    plughost::midi::writer::MidiFileWriter w(1, 480);
    w.addTrack().noteOn(0, 0, 60, 100).noteOff(480, 0, 60);
    ASSERT_TRUE(w.writeTo(path("in.mid")));
    rendertest::writeConstantSoundfont(path("my.sf2"));
    fs::create_directories(folder_ / "sub");
    // The link's target is relative, so it resolves from the link's own folder to in.mid. The
    // command must follow the link to see the clash, since the name alone differs.
    fs::create_symlink("in.mid", folder_ / "link.mid");
    // hard.sf2 and my.sf2 are one file under two names, so only comparing file identity, not
    // spelling, can catch this case.
    fs::create_hard_link(folder_ / "my.sf2", folder_ / "hard.sf2");
    // The contents and the listing are taken once, before any case. A stray write by one case
    // therefore also fails every later case.
    const std::string mid = readText(path("in.mid"));
    const std::string sf2 = readText(path("my.sf2"));
    const auto before = listing();

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    const std::string sf = path("my.sf2");
    const std::string in = path("in.mid");
    // The first two outputs don't exist before the run, so they clash by name alone. sub/../x.wav
    // reaches x.wav because sub was created above.
    const std::vector<Case> cases{
        {"WAV and picture under one new name",
         {"render", "--sf2", sf, "--midi", in, "-o", path("same.out"), "--plot", path("same.out")},
         "are the same file"},
        {"the same new name spelt two ways",
         {"render", "--sf2", sf, "--midi", in, "-o", path("x.wav"), "--plot", path("sub/../x.wav")},
         "are the same file"},
        {"both to standard output",
         {"render", "--sf2", sf, "--midi", in, "-o", "-", "--plot", "-"},
         "are the same file"},
        {"WAV over the SoundFont", {"render", "--sf2", sf, "--midi", in, "-o", sf}, "is the input"},
        {"WAV over the SoundFont through a hard link",
         {"render", "--sf2", sf, "--midi", in, "-o", path("hard.sf2")},
         "is the input"},
        {"WAV over the MIDI file", {"render", "--sf2", sf, "--midi", in, "-o", in}, "is the input"},
        {"picture over the MIDI file through a link",
         {"render", "--sf2", sf, "--midi", in, "-o", path("o.wav"), "--plot", path("link.mid")},
         "is the input"},
        {"extract over its input", {"extract", in, "-o", path("sub/../in.mid")}, "is the input"},
    };
    for (const Case& c : cases) {
        const auto run = plughost(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.what;
        // An unchanged listing also means no temporary file was left behind.
        EXPECT_EQ(listing(), before) << c.what;
        EXPECT_TRUE(readText(path("in.mid")) == mid) << c.what << ": the MIDI file was changed";
        EXPECT_TRUE(readText(path("my.sf2")) == sf2) << c.what << ": the SoundFont was changed";
        // A write that replaced the link with a regular file would break this, even if the MIDI
        // file's bytes were kept.
        EXPECT_TRUE(fs::is_symlink(folder_ / "link.mid")) << c.what;
    }
}

} // namespace
