// "QO Sample Loader2Gui" through the built zorsampler plug-in and the host's GUI side: the bank
// and preset lists it publishes for SoundFont files from the test writer, and how it moves the
// bank and preset pins.
#include "host/gui/GuiModuleDriver.h"
#include "host/newer/NewerPlugin.h"
#include "tests/support/PluginSuite.h"
#include "sf2/writer/SoundfontWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plughost::gui::GuiModuleDriver;
using plughost::gui::GuiPinBytes;
using sf2::writer::SoundfontWriter;

// Pin numbers of the loader GUI module, as this test reports to them and reads from them.
enum : int32_t {
    PIN_FILE_NAME = 0,
    PIN_BANK = 1,
    PIN_BANK_LIST = 2,
    PIN_PRESET_LIST = 3,
    PIN_PRESET = 4
};

struct Sent {
    int32_t pin;
    std::vector<uint8_t> bytes;
    // The defaulted comparison checks both pin and bytes, so an expected list matches only the
    // exact sends, in the same order.
    bool operator==(const Sent&) const = default;
};
using Sends = std::vector<Sent>;

Sent sentInt(int32_t pin, int32_t v) {
    return {pin, GuiPinBytes::ofInt(v).bytes};
}
Sent sentText(int32_t pin, const std::u16string& v) {
    return {pin, GuiPinBytes::ofText(v).bytes};
}

// gtest finds this overload by argument-dependent lookup and uses it to print Sent values in
// failure messages. List pins are shown as text, with any character at or above 0x80 printed as
// '?'; other pins are shown as integers.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << "pin " << s.pin << ": ";
    if (s.pin == PIN_BANK_LIST || s.pin == PIN_PRESET_LIST) {
        const std::u16string text = GuiPinBytes{s.bytes}.textValue();
        *os << '"';
        for (const char16_t c : text) {
            *os << (c < 0x80 ? static_cast<char>(c) : '?');
        }
        *os << '"';
    } else {
        *os << GuiPinBytes{s.bytes}.intValue();
    }
}

// Presets as (bank, preset, name); each gets no zones, which the list does not need.
struct PresetSpec {
    uint16_t bank;
    uint16_t preset;
    std::string name;
};

// One sample gives the file sample data, and presets are written in the given order, which becomes
// header order. addPreset takes the preset number before the bank.
std::vector<uint8_t> soundfont(const std::vector<PresetSpec>& presets) {
    SoundfontWriter w;
    sf2::writer::SampleDefinition s;
    s.data = {0, 1, 0, -1};
    w.addSample(s);
    for (const PresetSpec& p : presets) {
        w.addPreset(p.name, p.preset, p.bank);
    }
    return w.build();
}

// A new, empty folder under the system's temporary folder.
fs::path scratchFolder() {
    std::random_device random;
    // create_directory returns false when the name already exists, so the loop draws new random
    // names until one is free.
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / ("loadergui-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
}

// The built zorsampler (loaded once per suite), a scratch folder on the host's search path, and a
// loader GUI created on that host.
class LoaderGui : public testsupport::PluginSuite<plughost::newer::NewerPlugin, "zorsampler"> {
protected:
    void SetUp() override {
        dir_ = scratchFolder();
        freshModule();
    }
    // Replaces the module with a new one (pins at their start values) on a new host.
    void freshModule() {
        if (gui_) {
            EXPECT_EQ(gui_->host().files().openFiles(), 0) << "every opened file is closed";
        }
        gui_ = std::make_unique<GuiModuleDriver>(plugin(), u"QO Sample Loader2Gui");
        ASSERT_EQ(gui_->createStatus(), 0);
        ASSERT_NE(gui_->module(), nullptr);
        // The scratch folder goes on the search path so that reports can give bare file names.
        gui_->host().files().addSearchFolder(dir_.string());
        ASSERT_EQ(gui_->activate(), 0);
    }
    void TearDown() override {
        if (gui_) {
            EXPECT_EQ(gui_->host().files().openFiles(), 0) << "every opened file is closed";
        }
        gui_.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir_, ignored);
    }

    std::u16string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Widens the name byte by byte, which holds for the ASCII names used here.
        return std::u16string(name.begin(), name.end());
    }

    Sends takeSends() {
        Sends out;
        for (const auto& s : gui_->host().sends()) {
            // Every send is expected on voice 0.
            EXPECT_EQ(s.voice, 0);
            out.push_back({s.pinId, s.value.bytes});
        }
        // Clearing after each take means each check sees only the sends from runs since the last
        // take.
        gui_->host().clearSends();
        return out;
    }

    fs::path dir_;
    std::unique_ptr<GuiModuleDriver> gui_;
};

TEST_F(LoaderGui, OneBankWithConsecutivePresetsNeedsNoValues) {
    const auto name =
        write("four.sf2",
              soundfont({{0, 0, "name0"}, {0, 1, "name1"}, {0, 2, "name2"}, {0, 3, "name3"}}));
    gui_->reportText(PIN_FILE_NAME, name);
    // With one bank and presets 0..3 in a row, no item needs an "=value". The preset list is sent
    // first, then the bank list.
    EXPECT_EQ(takeSends(), (Sends{sentText(PIN_PRESET_LIST, u"0 name0,1 name1,2 name2,3 name3"),
                                  sentText(PIN_BANK_LIST, u"0")}));
    // Another notification with nothing changed publishes nothing new.
    gui_->reportInt(PIN_BANK, 0);
    EXPECT_EQ(takeSends(), Sends{});
    // Two runs give two opens: the file is read again even though its name has not changed.
    EXPECT_EQ(gui_->host().files().counts().opens, 2) << "every run reads the file again";
}

TEST_F(LoaderGui, ListsCarryValuesWhereCountingOnWouldBeWrong) {
    struct Case {
        const char* title;
        std::vector<PresetSpec> presets; // header order in the file
        int32_t preset;                  // pin 4 before the run
        Sends expected;
    };
    // An item carries "=value" where its number does not follow the previous item's, or, for the
    // first item, is not 0. Examples are 1 with nothing before it, 5 after 1, and bank 128 after
    // 0. Lists are sorted by number, not by header order. Names are cut to 20 characters, commas
    // become ';', '=' becomes '-', and each byte above 127 becomes the same code point.
    const Case cases[] = {
        {"presets starting at 1",
         {{0, 1, "A"}, {0, 2, "B"}},
         1,
         {sentText(PIN_PRESET_LIST, u"1 A=1,2 B"), sentText(PIN_BANK_LIST, u"0")}},
        {"a gap, headers out of order",
         {{0, 5, "Organ"}, {0, 0, "Piano"}, {0, 1, "Bright"}},
         0,
         {sentText(PIN_PRESET_LIST, u"0 Piano,1 Bright,5 Organ=5"), sentText(PIN_BANK_LIST, u"0")}},
        {"banks 0 and 128",
         {{128, 0, "Drums"}, {0, 0, "Piano"}},
         0,
         {sentText(PIN_PRESET_LIST, u"0 Piano"), sentText(PIN_BANK_LIST, u"0,128=128")}},
        {"the first header of a preset number keeps its name",
         {{0, 0, "First"}, {0, 0, "Second"}, {1, 0, "Other"}},
         0,
         {sentText(PIN_PRESET_LIST, u"0 First"), sentText(PIN_BANK_LIST, u"0,1")}},
        {"a name of 20 characters has no terminator",
         {{0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}},
         0,
         {sentText(PIN_PRESET_LIST, u"0 ABCDEFGHIJKLMNOPQRST"), sentText(PIN_BANK_LIST, u"0")}},
        {"commas and equals signs in names cannot split items or change values",
         {{0, 0, "Piano, soft"}, {0, 1, "A=B"}},
         0,
         {sentText(PIN_PRESET_LIST, u"0 Piano; soft,1 A-B"), sentText(PIN_BANK_LIST, u"0")}},
        {"bytes above 127 widen one to one",
         {{0, 0, "Caf\xE9"}},
         0,
         {sentText(PIN_PRESET_LIST, u"0 Caf\u00e9"), sentText(PIN_BANK_LIST, u"0")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto name = write("case" + std::to_string(n++) + ".sf2", soundfont(c.presets));
        // Each case gets a fresh module, so one case's published lists cannot hide the next case's
        // sends.
        freshModule();
        gui_->reportInt(PIN_PRESET, c.preset);
        gui_->reportText(PIN_FILE_NAME, name);
        EXPECT_EQ(takeSends(), c.expected);
    }
}

TEST_F(LoaderGui, HighestBankAndPresetNumbers) {
    const auto name = write("max.sf2", soundfont({{65535, 65535, "Max"}}));
    gui_->reportText(PIN_FILE_NAME, name);
    // Bank 0 is not in the file, so the first run only moves the bank pin to 65535 and publishes
    // no lists. The next run, at bank 65535, moves the preset pin and publishes both lists.
    EXPECT_EQ(takeSends(), Sends{sentInt(PIN_BANK, 65535)});
    gui_->reportInt(PIN_BANK, 65535);
    EXPECT_EQ(takeSends(),
              (Sends{sentInt(PIN_PRESET, 65535), sentText(PIN_PRESET_LIST, u"65535 Max=65535"),
                     sentText(PIN_BANK_LIST, u"65535=65535")}));
}

TEST_F(LoaderGui, AMissingBankMovesOnlyTheBankPin) {
    const auto name = write(
        "two-banks.sf2",
        soundfont({{0, 0, "Piano"}, {0, 1, "Bright"}, {128, 0, "Standard"}, {128, 16, "Power"}}));
    gui_->reportInt(PIN_BANK, 128);
    // Discards the send from setting the bank before any file is loaded.
    takeSends();
    gui_->reportText(PIN_FILE_NAME, name);
    EXPECT_EQ(takeSends(), (Sends{sentText(PIN_PRESET_LIST, u"0 Standard,16 Power=16"),
                                  sentText(PIN_BANK_LIST, u"0,128=128")}));

    // Bank 5 is not in the file, so the run moves the bank pin to 0 and publishes nothing else.
    gui_->reportInt(PIN_BANK, 5);
    EXPECT_EQ(takeSends(), Sends{sentInt(PIN_BANK, 0)}) << "pin 1 moves, the lists stay";
    EXPECT_EQ(gui_->textPin(PIN_PRESET_LIST), u"0 Standard,16 Power=16");

    // The host reports the bank's new value; that run publishes bank 0's presets.
    gui_->reportInt(PIN_BANK, 0);
    EXPECT_EQ(takeSends(), Sends{sentText(PIN_PRESET_LIST, u"0 Piano,1 Bright")});

    // -1 and 65536 + 128 lie outside 16 bits, and both are moved to 0 like a bank the file lacks.
    for (const int32_t outside : {-1, 65536 + 128}) {
        gui_->reportInt(PIN_BANK, outside);
        EXPECT_EQ(takeSends(), Sends{sentInt(PIN_BANK, 0)}) << outside;
    }
}

TEST_F(LoaderGui, AMissingPresetMovesThePresetPinAndPublishesInTheSameRun) {
    const auto name =
        write("three.sf2", soundfont({{0, 2, "C"}, {0, 1, "B"}, {0, 0, "A"}, {1, 40, "Other"}}));
    gui_->reportInt(PIN_PRESET, 40);
    gui_->reportText(PIN_FILE_NAME, name);
    // Preset 40 exists only in bank 1, so in bank 0 it is moved to 0. The lists go out in that
    // same run, sorted 0, 1, 2 even though the headers run 2, 1, 0.
    EXPECT_EQ(takeSends(), (Sends{sentInt(PIN_PRESET, 0), sentText(PIN_PRESET_LIST, u"0 A,1 B,2 C"),
                                  sentText(PIN_BANK_LIST, u"0,1")}));

    gui_->reportInt(PIN_PRESET, -3);
    gui_->reportInt(PIN_BANK, 0);
    // Only the preset pin is sent back, because the lists are unchanged since the earlier run and
    // are not sent again.
    EXPECT_EQ(takeSends(), Sends{sentInt(PIN_PRESET, 0)});
}

TEST_F(LoaderGui, AFileThatCannotBeOpenedShowsNoneOnBothLists) {
    gui_->reportInt(PIN_PRESET, 9);
    gui_->reportText(PIN_FILE_NAME, u"missing.sf2");
    // Preset pin 9 is left where it is; only the two lists change.
    EXPECT_EQ(takeSends(),
              (Sends{sentText(PIN_PRESET_LIST, u"<none>"), sentText(PIN_BANK_LIST, u"<none>")}));
    gui_->reportInt(PIN_BANK, 3);
    EXPECT_EQ(takeSends(), Sends{}) << "bank and preset pins are left alone";
    // Each of the two runs tries to open the missing file again.
    EXPECT_EQ(gui_->host().files().counts().failedOpens, 2);

    // A readable file afterwards replaces "<none>".
    const auto name = write("ok.sf2", soundfont({{3, 9, "Nine"}}));
    gui_->reportText(PIN_FILE_NAME, name);
    // Bank 3 and preset 9 already match the pins, so only the lists are sent.
    EXPECT_EQ(takeSends(),
              (Sends{sentText(PIN_PRESET_LIST, u"9 Nine=9"), sentText(PIN_BANK_LIST, u"3=3")}));
}

TEST_F(LoaderGui, FilesWithoutPresetsChangeNothing) {
    using namespace testsupport;
    using namespace sf2::writer;
    SoundfontWriter empty; // its phdr holds only the terminal record
    const Bytes pdtaWithoutPhdr = riffList("pdta", {riffChunk("pbag", Bytes(4, 0))});
    // The whole SoundFont image becomes the body of a phdr chunk placed straight in sfbk, outside
    // any pdta list.
    const Bytes phdrOutsidePdta =
        riffForm("sfbk", {riffChunk("phdr", soundfont({{0, 0, "Loose"}}))});
    struct Case {
        const char* title;
        Bytes bytes;
    };
    const Case cases[] = {
        {"only the terminal record", empty.build()},
        {"no phdr chunk", riffForm("sfbk", {pdtaWithoutPhdr})},
        {"a phdr chunk outside pdta", phdrOutsidePdta},
        {"not a SoundFont", riffForm("WAVE", {riffChunk("fmt ", Bytes(16, 0))})},
        {"not RIFF at all", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"an empty file", Bytes{}},
        {"a phdr shorter than one record",
         riffForm("sfbk", {riffList("pdta", {riffChunk("phdr", Bytes(37, 1))})})},
    };
    // Published lists from an earlier file must stay.
    const auto good = write("good.sf2", soundfont({{0, 0, "Piano"}}));
    // Bank 7 is not in the good file. Reporting bank 0 afterwards makes a run that publishes its
    // preset list.
    gui_->reportInt(PIN_BANK, 7);
    gui_->reportInt(PIN_PRESET, 7);
    gui_->reportText(PIN_FILE_NAME, good);
    gui_->reportInt(PIN_BANK, 0);
    ASSERT_EQ(gui_->textPin(PIN_PRESET_LIST), u"0 Piano");
    gui_->reportInt(PIN_PRESET, 7); // not in the file, but no run may move it now
    takeSends();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto name = write("bad" + std::to_string(n++) + ".sf2", c.bytes);
        gui_->reportText(PIN_FILE_NAME, name);
        // No bad file may send anything: the lists stay as published and the preset pin stays at
        // 7.
        EXPECT_EQ(takeSends(), Sends{});
        EXPECT_EQ(gui_->host().files().openFiles(), 0);
    }
}

} // namespace
