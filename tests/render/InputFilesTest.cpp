// What the commands read: exactly the file named, and only a regular file. A name that is not
// UTF-8 reaches the loader as itself; a FIFO, a folder, a device or a socket is refused at once
// with one line that says what it is; a SoundFont of 2 GB or more is refused before anything
// reads it, since the file size the loader gets holds 32 bits.
#include "RenderFixture.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;

// plughost under coreutils' timeout: a command that waits on its input fails the test (status
// 124) instead of hanging it.
testsupport::ProgramRun plughostWithin20s(std::vector<std::string> args) {
    const std::vector<std::string> plughost = testsupport::plughostCommand();
    args.insert(args.begin(), plughost.begin(), plughost.end());
    args.insert(args.begin(), {"timeout", "20"});
    return testsupport::runProgram(args);
}

// A bound socket in a folder of its own under /tmp (a socket's path has room for about 100
// bytes, less than a test folder's may take), there while the object lives.
class BoundSocket {
public:
    BoundSocket() {
        char folder[] = "/tmp/plugkit-sock-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        path_ = folder_ + "/s";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(path_.begin(), path_.end(), address.sun_path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~BoundSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    bool ok() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string folder_;
    std::string path_;
};

TEST_F(RenderTest, InputsThatAreNotRegularFilesAreRefusedWithOneLineSayingWhatTheyAre) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(path("folder"));
    const BoundSocket socket;
    ASSERT_TRUE(socket.ok());
    ASSERT_TRUE(std::filesystem::is_character_file("/dev/zero"));
    const struct {
        std::string file;
        const char* is;
    } inputs[] = {
        {path("fifo"), "a FIFO"}, // no writer: opening it for reading would wait for one
        {path("folder"), "a directory"},
        {"/dev/zero", "a character device"},
        {socket.path(), "a socket"},
    };
    // Every place a command takes an input file; "@" stands for it.
    const std::vector<std::vector<std::string>> commands = {
        {"sf2", "@"},
        {"midi", "@"},
        {"render", "--sf2", "@", "-o", path("out.wav")},
        {"render", "--midi", "@", "-o", path("out.wav")},
        {"extract", "@", "-o", path("out.mid")},
    };
    for (const auto& input : inputs) {
        for (std::vector<std::string> args : commands) {
            std::replace(args.begin(), args.end(), std::string("@"), input.file);
            SCOPED_TRACE(::testing::PrintToString(args));
            const auto run = plughostWithin20s(args);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find(input.file + ": " + input.is), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(path("out.wav")));
            EXPECT_FALSE(std::filesystem::exists(path("out.mid")));
        }
    }
}

TEST_F(RenderTest, ASoundfontOf2GbOrMoreIsRefusedSinceTheLoadersSizeHas32Bits) {
    // Sparse files: a real SoundFont at the start, then a hole up to the size.
    const sf2::writer::SoundfontWriter soundfont = sf2::writer::minimalSoundfont();
    const auto sized = [&](const std::string& name, off_t size) {
        plughost::midi::writer::writeFileBytes(path(name), soundfont.build());
        return ::truncate(path(name).c_str(), size) == 0;
    };
    ASSERT_TRUE(sized("largest.sf2", 0x7FFFFFFF));
    ASSERT_TRUE(sized("2gb.sf2", 0x80000000));
    ASSERT_TRUE(sized("5gb.sf2", 5LL << 30));

    // The largest size the loader can be told is still listed (the host reads headers only).
    const auto largest = plughostWithin20s({"sf2", path("largest.sf2")});
    EXPECT_EQ(largest.exitCode, 0) << largest.err;
    EXPECT_EQ(largest.out.rfind("0 0 ", 0), 0u) << largest.out;

    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"sf2", path("2gb.sf2")}, path("2gb.sf2") + " is 2147483648 bytes: "},
        {{"sf2", path("5gb.sf2")}, path("5gb.sf2") + " is 5368709120 bytes: "},
        {{"render", "--sf2", path("2gb.sf2"), "-o", path("out.wav")},
         path("2gb.sf2") + " is 2147483648 bytes: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto run = plughostWithin20s(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says + "the loader's 32-bit file size cannot hold a SoundFont of "
                                        "2 GB or more"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.wav")));
    }
}

// Two SoundFonts whose names differ only where one is not UTF-8: "w\xFFx.sf2" (a byte that is
// never UTF-8) and "w\u{FFFD}x.sf2", the name a replacement character would make of it. Each
// plays a constant of its own level, so the render shows which one the loader opened.
TEST_F(RenderTest, ASoundfontNameThatIsNotUtf8OpensThatVeryFile) {
    const std::string raw = path("w\xFFx.sf2");
    const std::string replaced = path("w\xEF\xBF\xBDx.sf2");
    const struct {
        const char* what;
        bool rawExists, replacedExists;
    } cases[] = {
        {"both names exist", true, true},
        {"only the name that is not UTF-8 exists", true, false},
        {"only the replaced name exists", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(raw);
        std::filesystem::remove(replaced);
        if (c.rawExists) {
            rendertest::writeConstantSoundfont(raw, {{0, 0, "raw", 2000}});
        }
        if (c.replacedExists) {
            rendertest::writeConstantSoundfont(replaced, {{0, 0, "replaced", -4000}});
        }
        const auto run = plughost({"render", "--sf2", raw, "-o", path("out.wav")});
        if (!c.rawExists) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err,
                      "plughost render: cannot open SoundFont " + raw + ": no such file\n");
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto wav = readWav(path("out.wav"));
        ASSERT_TRUE(wav.ok);
        // The demo tune's first note: the raw file's positive constant, never the other's.
        EXPECT_GT(wav.peak(), 0.0f);
        const auto lowest = *std::min_element(wav.samples.begin(), wav.samples.end());
        EXPECT_GE(lowest, 0.0f) << "the other file's negative level sounded";
    }
}

} // namespace
