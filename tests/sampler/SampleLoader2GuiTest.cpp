// "QO Sample Loader2Gui" through the built zorsampler plug-in and the host's GUI side: the bank
// and preset lists it publishes for SoundFont files from the test writer, and how it moves the
// bank and preset pins.
#include "host/gui/GuiModuleDriver.h"
#include "host/newer/NewerPlugin.h"
#include "tests/support/BuiltPlugins.h"
#include "tests/support/SoundfontWriter.h"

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
using plughost::GuiModuleDriver;
using plughost::GuiPinBytes;
using testsupport::SoundfontWriter;

enum : int32_t { pinFileName = 0, pinBank = 1, pinBankList = 2, pinPresetList = 3, pinPreset = 4 };

const plughost::NewerPlugin& zorsampler() {
    static const std::unique_ptr<plughost::NewerPlugin> plugin = [] {
        std::string error;
        auto p = plughost::NewerPlugin::load(testsupport::shippedPluginPath("zorsampler"), error);
        EXPECT_NE(p, nullptr) << error;
        return p;
    }();
    if (!plugin) {
        throw std::runtime_error("zorsampler did not load");
    }
    return *plugin;
}

struct Sent {
    int32_t pin;
    std::vector<uint8_t> bytes;
    bool operator==(const Sent&) const = default;
};
using Sends = std::vector<Sent>;

Sent sentInt(int32_t pin, int32_t v) {
    return {pin, GuiPinBytes::ofInt(v).bytes};
}
Sent sentText(int32_t pin, const std::u16string& v) {
    return {pin, GuiPinBytes::ofText(v).bytes};
}

void PrintTo(const Sent& s, std::ostream* os) {
    *os << "pin " << s.pin << ": ";
    if (s.pin == pinBankList || s.pin == pinPresetList) {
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

std::vector<uint8_t> soundfont(const std::vector<PresetSpec>& presets) {
    SoundfontWriter w;
    testsupport::SampleDefinition s;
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
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / ("loadergui-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
}

// A scratch folder on the host's search path, and a loader GUI created on that host.
class LoaderGui : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratchFolder();
        freshModule();
    }
    // Replaces the module with a new one (pins at their start values) on a new host.
    void freshModule() {
        if (gui) {
            EXPECT_EQ(gui->host().files().openFiles(), 0) << "every opened file is closed";
        }
        gui = std::make_unique<GuiModuleDriver>(zorsampler(), u"QO Sample Loader2Gui");
        ASSERT_EQ(gui->createStatus(), 0);
        ASSERT_NE(gui->module(), nullptr);
        gui->host().files().addSearchFolder(dir.string());
        ASSERT_EQ(gui->activate(), 0);
    }
    void TearDown() override {
        if (gui) {
            EXPECT_EQ(gui->host().files().openFiles(), 0) << "every opened file is closed";
        }
        gui.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::u16string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return std::u16string(name.begin(), name.end());
    }

    Sends takeSends() {
        Sends out;
        for (const auto& s : gui->host().sends()) {
            EXPECT_EQ(s.voice, 0);
            out.push_back({s.pinId, s.value.bytes});
        }
        gui->host().clearSends();
        return out;
    }

    fs::path dir;
    std::unique_ptr<GuiModuleDriver> gui;
};

TEST_F(LoaderGui, OneBankWithConsecutivePresetsNeedsNoValues) {
    const auto name =
        write("four.sf2",
              soundfont({{0, 0, "name0"}, {0, 1, "name1"}, {0, 2, "name2"}, {0, 3, "name3"}}));
    gui->reportText(pinFileName, name);
    EXPECT_EQ(takeSends(), (Sends{sentText(pinPresetList, u"0 name0,1 name1,2 name2,3 name3"),
                                  sentText(pinBankList, u"0")}));
    // Another notification with nothing changed publishes nothing new.
    gui->reportInt(pinBank, 0);
    EXPECT_EQ(takeSends(), Sends{});
    EXPECT_EQ(gui->host().files().counts().opens, 2) << "every run reads the file again";
}

TEST_F(LoaderGui, ListsCarryValuesWhereCountingOnWouldBeWrong) {
    struct Case {
        const char* title;
        std::vector<PresetSpec> presets; // header order in the file
        int32_t preset;                  // pin 4 before the run
        Sends expected;
    };
    const Case cases[] = {
        {"presets starting at 1",
         {{0, 1, "A"}, {0, 2, "B"}},
         1,
         {sentText(pinPresetList, u"1 A=1,2 B"), sentText(pinBankList, u"0")}},
        {"a gap, headers out of order",
         {{0, 5, "Organ"}, {0, 0, "Piano"}, {0, 1, "Bright"}},
         0,
         {sentText(pinPresetList, u"0 Piano,1 Bright,5 Organ=5"), sentText(pinBankList, u"0")}},
        {"banks 0 and 128",
         {{128, 0, "Drums"}, {0, 0, "Piano"}},
         0,
         {sentText(pinPresetList, u"0 Piano"), sentText(pinBankList, u"0,128=128")}},
        {"the first header of a preset number keeps its name",
         {{0, 0, "First"}, {0, 0, "Second"}, {1, 0, "Other"}},
         0,
         {sentText(pinPresetList, u"0 First"), sentText(pinBankList, u"0,1")}},
        {"a name of 20 characters has no terminator",
         {{0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}},
         0,
         {sentText(pinPresetList, u"0 ABCDEFGHIJKLMNOPQRST"), sentText(pinBankList, u"0")}},
        {"commas and equals signs in names cannot split items or change values",
         {{0, 0, "Piano, soft"}, {0, 1, "A=B"}},
         0,
         {sentText(pinPresetList, u"0 Piano; soft,1 A-B"), sentText(pinBankList, u"0")}},
        {"bytes above 127 widen one to one",
         {{0, 0, "Caf\xE9"}},
         0,
         {sentText(pinPresetList, u"0 Caf\u00e9"), sentText(pinBankList, u"0")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto name = write("case" + std::to_string(n++) + ".sf2", soundfont(c.presets));
        freshModule();
        gui->reportInt(pinPreset, c.preset);
        gui->reportText(pinFileName, name);
        EXPECT_EQ(takeSends(), c.expected);
    }
}

TEST_F(LoaderGui, HighestBankAndPresetNumbers) {
    const auto name = write("max.sf2", soundfont({{65535, 65535, "Max"}}));
    gui->reportText(pinFileName, name);
    EXPECT_EQ(takeSends(), Sends{sentInt(pinBank, 65535)});
    gui->reportInt(pinBank, 65535);
    EXPECT_EQ(takeSends(),
              (Sends{sentInt(pinPreset, 65535), sentText(pinPresetList, u"65535 Max=65535"),
                     sentText(pinBankList, u"65535=65535")}));
}

TEST_F(LoaderGui, AMissingBankMovesOnlyTheBankPin) {
    const auto name = write(
        "two-banks.sf2",
        soundfont({{0, 0, "Piano"}, {0, 1, "Bright"}, {128, 0, "Standard"}, {128, 16, "Power"}}));
    gui->reportInt(pinBank, 128);
    takeSends();
    gui->reportText(pinFileName, name);
    EXPECT_EQ(takeSends(), (Sends{sentText(pinPresetList, u"0 Standard,16 Power=16"),
                                  sentText(pinBankList, u"0,128=128")}));

    gui->reportInt(pinBank, 5);
    EXPECT_EQ(takeSends(), Sends{sentInt(pinBank, 0)}) << "pin 1 moves, the lists stay";
    EXPECT_EQ(gui->textPin(pinPresetList), u"0 Standard,16 Power=16");

    // The host reports the bank's new value; that run publishes bank 0's presets.
    gui->reportInt(pinBank, 0);
    EXPECT_EQ(takeSends(), Sends{sentText(pinPresetList, u"0 Piano,1 Bright")});

    for (const int32_t outside : {-1, 65536 + 128}) {
        gui->reportInt(pinBank, outside);
        EXPECT_EQ(takeSends(), Sends{sentInt(pinBank, 0)}) << outside;
    }
}

TEST_F(LoaderGui, AMissingPresetMovesThePresetPinAndPublishesInTheSameRun) {
    const auto name =
        write("three.sf2", soundfont({{0, 2, "C"}, {0, 1, "B"}, {0, 0, "A"}, {1, 40, "Other"}}));
    gui->reportInt(pinPreset, 40);
    gui->reportText(pinFileName, name);
    EXPECT_EQ(takeSends(), (Sends{sentInt(pinPreset, 0), sentText(pinPresetList, u"0 A,1 B,2 C"),
                                  sentText(pinBankList, u"0,1")}));

    gui->reportInt(pinPreset, -3);
    gui->reportInt(pinBank, 0);
    EXPECT_EQ(takeSends(), Sends{sentInt(pinPreset, 0)});
}

TEST_F(LoaderGui, AFileThatCannotBeOpenedShowsNoneOnBothLists) {
    gui->reportInt(pinPreset, 9);
    gui->reportText(pinFileName, u"missing.sf2");
    EXPECT_EQ(takeSends(),
              (Sends{sentText(pinPresetList, u"<none>"), sentText(pinBankList, u"<none>")}));
    gui->reportInt(pinBank, 3);
    EXPECT_EQ(takeSends(), Sends{}) << "bank and preset pins are left alone";
    EXPECT_EQ(gui->host().files().counts().failedOpens, 2);

    // A readable file afterwards replaces "<none>".
    const auto name = write("ok.sf2", soundfont({{3, 9, "Nine"}}));
    gui->reportText(pinFileName, name);
    EXPECT_EQ(takeSends(),
              (Sends{sentText(pinPresetList, u"9 Nine=9"), sentText(pinBankList, u"3=3")}));
}

TEST_F(LoaderGui, FilesWithoutPresetsChangeNothing) {
    using namespace testsupport;
    SoundfontWriter empty; // its phdr holds only the terminal record
    const Bytes pdtaWithoutPhdr = riffList("pdta", {riffChunk("pbag", Bytes(4, 0))});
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
    gui->reportInt(pinBank, 7);
    gui->reportInt(pinPreset, 7);
    gui->reportText(pinFileName, good);
    gui->reportInt(pinBank, 0);
    ASSERT_EQ(gui->textPin(pinPresetList), u"0 Piano");
    gui->reportInt(pinPreset, 7); // not in the file, but no run may move it now
    takeSends();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto name = write("bad" + std::to_string(n++) + ".sf2", c.bytes);
        gui->reportText(pinFileName, name);
        EXPECT_EQ(takeSends(), Sends{});
        EXPECT_EQ(gui->host().files().openFiles(), 0);
    }
}

} // namespace
