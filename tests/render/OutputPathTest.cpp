// Where plughost's outputs go, for every command that writes one (render's WAV file and picture,
// extract's MIDI file): a new name or a regular file is replaced whole (keeping its permission
// bits), a symbolic link is followed and stays a link, a FIFO and a device are written directly
// and stay what they are, "-" is standard output; no temporary file is left behind, and a name as
// long as the file system allows works.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using rendertest::readText;
using rendertest::readWav;
using rendertest::RenderTest;

namespace fs = std::filesystem;

enum class Writer { RenderWav, RenderPlot, Extract };
enum class Target { NewName, RegularFile0640, LinkToFile, LinkToNothing, Fifo, Stdout, LinkToNull };

const char* writerName(Writer w) {
    return w == Writer::RenderWav    ? "render -o"
           : w == Writer::RenderPlot ? "render --plot"
                                     : "extract -o";
}

struct TargetCase {
    Target target;
    const char* name;
};
const TargetCase kTargets[] = {
    {Target::NewName, "new name"},
    {Target::RegularFile0640, "regular file 0640"},
    {Target::LinkToFile, "link to a file"},
    {Target::LinkToNothing, "link to a missing file"},
    {Target::Fifo, "FIFO"},
    {Target::Stdout, "-"},
    {Target::LinkToNull, "link to /dev/null"},
};

uint32_t u32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    }
    return v;
}

class OutputPathTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        plughost::midi::writer::MidiFileWriter w(1, 480);
        w.addTrack()
            .noteOn(0, 0, 60, 100)
            .noteOn(0, 1, 64, 90)
            .noteOff(480, 0, 60)
            .noteOff(240, 1, 64);
        ASSERT_TRUE(w.writeTo(path("in.mid")));
    }

    // The command writing `out`, with the render's other output (when the picture is under test)
    // in `wav`.
    std::vector<std::string> command(Writer w, const std::string& out) const {
        switch (w) {
        case Writer::RenderWav:
            return {"render", "--midi", path("in.mid"), "-o", out};
        case Writer::RenderPlot:
            return {"render", "--midi", path("in.mid"), "-o", path("side.wav"), "--plot", out};
        case Writer::Extract:
            return {"extract", path("in.mid"), "-o", out};
        }
        return {};
    }
};

// Reads a FIFO to its end on a thread of its own while the command writes it.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : thread_([this, path] {
              const int fd = ::open(path.c_str(), O_RDONLY);
              char buffer[65536];
              ssize_t n = 0;
              while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
                  bytes_.append(buffer, size_t(n));
              }
              if (fd >= 0) {
                  ::close(fd);
              }
          }) {}
    const std::string& finish() {
        thread_.join();
        return bytes_;
    }

private:
    std::string bytes_;
    std::thread thread_;
};

TEST_F(OutputPathTest, EachKindOfTargetIsWrittenTheWayItCallsFor) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Writer writer : {Writer::RenderWav, Writer::RenderPlot, Writer::Extract}) {
        // What the command writes to a plain new name: the reference.
        const auto reference = plughost(command(writer, path("reference")));
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        const std::string expected = readText(path("reference"));
        ASSERT_GT(expected.size(), 20u);

        for (const auto& [target, targetName] : kTargets) {
            const std::string what = std::string(writerName(writer)) + " to " + targetName;
            const std::string out = path("out");
            const std::string linked = path("linked");
            fs::remove(out);
            fs::remove(linked);
            std::string named = out;
            std::string written = out; // where the bytes must end up
            switch (target) {
            case Target::NewName:
                break;
            case Target::RegularFile0640:
                ASSERT_TRUE(plughost::midi::writer::writeFileBytes(out, {'o', 'l', 'd'}));
                ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
                break;
            case Target::LinkToFile:
                ASSERT_TRUE(plughost::midi::writer::writeFileBytes(linked, {'o', 'l', 'd'}));
                ASSERT_EQ(::chmod(linked.c_str(), 0604), 0);
                fs::create_symlink("linked", out); // relative: read from the link's folder
                written = linked;
                break;
            case Target::LinkToNothing:
                fs::create_symlink(linked, out);
                written = linked;
                break;
            case Target::Fifo:
                ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
                break;
            case Target::Stdout:
                named = "-";
                break;
            case Target::LinkToNull:
                fs::create_symlink("/dev/null", out);
                break;
            }

            std::optional<FifoReader> reader;
            if (target == Target::Fifo) {
                reader.emplace(out);
            }
            const auto run = plughost(command(writer, named));
            if (reader) {
                // A command that never opened the FIFO leaves the reader waiting for a writer:
                // one that writes nothing lets it go.
                const int nudge = ::open(out.c_str(), O_WRONLY | O_NONBLOCK);
                if (nudge >= 0) {
                    ::close(nudge);
                }
            }
            const std::string fromFifo = reader ? reader->finish() : std::string();
            ASSERT_EQ(run.exitCode, 0) << what << ": " << run.err;

            std::string got;
            struct stat st {};
            ASSERT_EQ(::lstat(out.c_str(), &st), target == Target::Stdout ? -1 : 0) << what;
            switch (target) {
            case Target::NewName:
            case Target::RegularFile0640:
            case Target::LinkToFile:
            case Target::LinkToNothing: {
                if (target == Target::LinkToFile || target == Target::LinkToNothing) {
                    EXPECT_TRUE(S_ISLNK(st.st_mode)) << what << ": the link was replaced";
                    ASSERT_EQ(::lstat(written.c_str(), &st), 0) << what;
                }
                EXPECT_TRUE(S_ISREG(st.st_mode)) << what;
                const mode_t mode = target == Target::RegularFile0640 ? 0640
                                    : target == Target::LinkToFile    ? 0604
                                                                      : 0666 & ~mask;
                EXPECT_EQ(st.st_mode & 07777, mode) << what;
                got = readText(written);
                break;
            }
            case Target::Fifo:
                EXPECT_TRUE(S_ISFIFO(st.st_mode)) << what << ": the FIFO was replaced";
                got = fromFifo;
                break;
            case Target::Stdout:
                got = run.out;
                // The report moves to stderr, out of the file's way.
                EXPECT_NE(run.err.find(writer == Writer::Extract ? "channel " : "rendered "),
                          std::string::npos)
                    << what << ": " << run.err;
                break;
            case Target::LinkToNull:
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << what;
                ASSERT_EQ(::stat(out.c_str(), &st), 0);
                EXPECT_TRUE(S_ISCHR(st.st_mode)) << what << ": /dev/null is no device any more";
                break;
            }

            if (target == Target::LinkToNull) {
                // Nothing to read back.
            } else if (writer == Writer::RenderWav &&
                       (target == Target::Fifo || target == Target::Stdout)) {
                // Streamed: the header cannot be written back, so it carries the unspecified
                // size; the samples are the file's.
                ASSERT_GT(got.size(), 58u) << what;
                EXPECT_EQ(got.size(), expected.size()) << what;
                EXPECT_EQ(u32At(got, 54), 0x7FFFF000u) << what;
                EXPECT_EQ(got.substr(0, 4), expected.substr(0, 4)) << what;
                EXPECT_EQ(got.substr(8, 30), expected.substr(8, 30)) << what; // format
                EXPECT_TRUE(got.substr(58) == expected.substr(58)) << what;
                ASSERT_TRUE(plughost::midi::writer::writeFileBytes(
                    path("streamed.wav"), std::vector<uint8_t>(got.begin(), got.end())));
                const auto streamed = readWav(path("streamed.wav"));
                const auto plain = readWav(path("reference"));
                ASSERT_TRUE(streamed.ok && plain.ok) << what;
                EXPECT_TRUE(streamed.samples == plain.samples) << what;
            } else {
                EXPECT_TRUE(got == expected)
                    << what << ": " << got.size() << " bytes, not " << expected.size();
            }
            for (const std::string& name : listing()) {
                EXPECT_EQ(name.find(".partial"), std::string::npos) << what << ": " << name;
            }
        }
    }
}

// A 16-bit file streamed to a pipe has the 16-bit header with the unspecified size, then the
// very samples of the file written to a name.
TEST_F(OutputPathTest, StreamedSixteenBitFileHoldsTheSamplesOfTheFile) {
    const auto file =
        plughost({"render", "--midi", path("in.mid"), "--pcm16", "-o", path("a.wav")});
    const auto streamed = plughost({"render", "--midi", path("in.mid"), "--pcm16", "-o", "-"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    const std::string expected = readText(path("a.wav"));
    const std::string& got = streamed.out;
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_GT(got.size(), 44u);
    EXPECT_EQ(u32At(got, 4), 0x7FFFF000u + 36);
    EXPECT_EQ(got.substr(8, 28), expected.substr(8, 28)); // WAVE, the fmt chunk
    EXPECT_EQ(got.substr(36, 4), "data");
    EXPECT_EQ(u32At(got, 40), 0x7FFFF000u);
    EXPECT_TRUE(got.substr(44) == expected.substr(44));
}

// The temporary name adds 16 bytes to the output's name; it is shortened to fit the file system's
// limit, so that every legal name can be written.
TEST_F(OutputPathTest, NamesAsLongAsTheFileSystemAllowsWork) {
    const long nameMax = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 40);
    std::string accented;
    while (accented.size() + 2 <= size_t(nameMax) - 4) {
        accented += "\xc3\xa9"; // é: two bytes, never to be cut in half
    }
    for (const std::string& name :
         {std::string(size_t(std::min(240L, nameMax)) - 4, 'w') + ".wav",
          std::string(size_t(nameMax) - 4, 'x') + ".wav", accented + ".wav"}) {
        const auto run = plughost({"render", "--midi", path("in.mid"), "-o", path(name), "--plot",
                                   path(name.substr(1, name.size() - 5) + ".png")});
        EXPECT_EQ(run.exitCode, 0) << name.size() << " bytes: " << run.err;
        EXPECT_TRUE(readWav(path(name)).ok) << name.size() << " bytes";
        for (const std::string& left : listing()) {
            EXPECT_EQ(left.find(".partial"), std::string::npos) << left;
        }
    }
}

} // namespace
