// `plughost sf2 FILE`: one "BANK PRESET NAME" line per preset header, sorted by bank, preset and
// file order, a header the sample loader cannot select marked after a tab; a file that is not a
// SoundFont, or holds no preset, gives one line on stderr and status 1.
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/RunPlughost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace testsupport;
using namespace sf2::writer;
namespace fs = std::filesystem;

namespace {

class Sf2Command : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("sf2_command_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path p = folder_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

    ProgramRun run(const fs::path& file) { return runPlughost({"sf2", file.string()}); }

    fs::path folder_;
};

} // namespace

TEST_F(Sf2Command, ListsPresetsSortedAndMarksThoseTheLoaderCannotSelect) {
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {1};
    w.addSample(s);
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    const struct {
        const char* name;
        uint16_t preset, bank;
    } presets[] = {
        {"Drums", 0, 128},
        {"Strings", 48, 0},
        {"Piano", 0, 0},
        {"Second Piano", 0, 0},
        {"Bank One", 5, 1},
        {"Bass", 33, 0},
        {"Exactly20Characters!", 1, 300},
        {"Twenty one characters", 2, 300},
        {"New\nLine", 3, 300},
        // Headers the sample loader never selects: it compares the preset as a signed 8-bit and
        // the bank as a signed 16-bit number, and takes the first header of equal numbers.
        {"High", 200, 0},
        {"Far", 0, 40000},
        {"Second Far", 0, 40000},
    };
    for (const auto& p : presets) {
        w.addPreset(p.name, p.preset, p.bank);
        w.addPresetZone({genInstrument(0)});
    }
    const ProgramRun o = run(write("set.sf2", w.build()));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "0 0 Piano\n"
                     "0 0 Second Piano\tnot selectable: the loader selects the first 0:0 in the "
                     "file, \"Piano\"\n"
                     "0 33 Bass\n"
                     "0 48 Strings\n"
                     "0 200 High\tnot selectable: the loader selects presets 0 to 127 only\n"
                     "1 5 Bank One\n"
                     "128 0 Drums\n"
                     "300 1 Exactly20Characters!\n"
                     "300 2 Twenty one character\n"
                     "300 3 New?Line\n"
                     "40000 0 Far\tnot selectable: the loader selects banks 0 to 32767 only\n"
                     "40000 0 Second Far\tnot selectable: the loader selects banks 0 to 32767 "
                     "only\n"); // one line per preset
    EXPECT_EQ(o.err, "");
}

// Names print as valid UTF-8 on one line: UTF-8 kept, a control character or a byte of no UTF-8
// character (a Latin-1 name, a character the 20 bytes cut short) as '?'.
TEST_F(Sf2Command, NamesPrintAsValidUtf8) {
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {1};
    w.addSample(s);
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    const char* names[] = {"Fl\xC3\xBBte", "Fl\xFBte", "Next\xC2\x85Line",
                           "1234567890123456789\xC3\xBB"};
    for (uint16_t i = 0; i < 4; ++i) {
        w.addPreset(names[i], i, 0);
        w.addPresetZone({genInstrument(0)});
    }
    const ProgramRun o = run(write("names.sf2", w.build()));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "0 0 Fl\xC3\xBBte\n"
                     "0 1 Fl?te\n"
                     "0 2 Next?Line\n"
                     "0 3 1234567890123456789?\n");
}

TEST_F(Sf2Command, FilesWithNoPresetToListGiveOneErrorLine) {
    const SoundfontWriter w = minimalSoundfont();
    const char* notSoundfont = "is not a SoundFont 2 file";
    const char* noPresets = "holds no presets";
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"song.wav", riffForm("WAVE", {riffChunk("data", Bytes(4))}), notSoundfont},
        {"text.sf2", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'f', '2', '\n', 'x', 'y'},
         notSoundfont},
        {"empty.sf2", {}, notSoundfont},
        {"terminal.sf2", SoundfontWriter().build(), noPresets}, // only the terminal header
        {"nopdta.sf2", riffForm("sfbk", {w.infoList(), w.sdtaList()}), noPresets},
        {"nophdr.sf2",
         riffForm("sfbk", {w.infoList(), w.sdtaList(),
                           riffList("pdta", {riffChunk("shdr", w.shdrBody())})}),
         noPresets},
        // A chunk whose size runs past the end of the file hides the pdta list behind it.
        {"unreached.sf2",
         riffForm("sfbk", {riffChunkWithSize("junk", 0xFFFFFF00u, Bytes(4)), w.pdtaList()}),
         noPresets},
    };
    for (const auto& c : cases) {
        const fs::path file = write(c.name, c.bytes);
        const ProgramRun o = run(file);
        EXPECT_EQ(o.exitCode, 1) << c.name;
        EXPECT_EQ(o.out, "") << c.name;
        ASSERT_FALSE(o.err.empty()) << c.name;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(file.string() + " " + c.says), std::string::npos)
            << c.name << ": " << o.err;
    }
    const ProgramRun missing = run(folder_ / "no such file.sf2");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
}

TEST_F(Sf2Command, TheInstalledGeneralMidiSoundfontListsItsPresets) {
    const fs::path real = TIMGM6MB_PATH;
    if (!fs::exists(real)) {
        GTEST_SKIP() << real << " is not installed";
    }
    const ProgramRun o = run(real);
    EXPECT_EQ(o.exitCode, 0);
    std::istringstream lines(o.out);
    std::string line;
    int count = 0;
    std::pair<int, int> previous{-1, -1};
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int bank = -1, preset = -1;
        ASSERT_TRUE(fields >> bank >> preset) << line;
        EXPECT_LE(previous, std::make_pair(bank, preset)) << line;
        previous = {bank, preset};
        ++count;
    }
    EXPECT_GE(count, 128);
    EXPECT_EQ(o.out.substr(0, 12), "0 0 Piano 1\n");
}
