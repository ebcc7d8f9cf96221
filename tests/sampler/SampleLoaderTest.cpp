// "QO Sample Loader" in the built zorsampler plug-in, driven through its exports by our host.
// The plug-in's store is out of reach here; what a test sees is what the host sees: the values on
// the handle pin and the host's count of file opens, reads and closes. A file whose data was freed
// by the store is read again on its next load, which makes releases visible.
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "sampler/soundfont/SoundfontData.h"
#include "tests/support/MemoryHostFile.h"
#include "tests/support/PluginSuite.h"
#include "sf2/writer/SoundfontWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <unistd.h>

using namespace plughost::common;
using namespace plughost::newer;
using namespace testsupport;
using namespace sf2::writer;
namespace fs = std::filesystem;

namespace {

enum { PIN_FILE = 0, PIN_BANK = 1, PIN_PRESET = 2, PIN_HANDLE = 3 };

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Presets 0 and 1 in bank 0 and preset 0 in bank 1.
Bytes threePresetFile() {
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {100, 200, 300, 400};
    w.addSample(s);
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    for (auto [bank, preset] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
        w.addPreset("p", uint16_t(preset), uint16_t(bank));
        w.addPresetZone({genInstrument(0)});
    }
    return w.build();
}

// (bank, preset) of every preset header but the terminal one, read from inside.
std::vector<std::pair<int, int>> listedPresets(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryHostFile file(std::move(bytes));
    sampler::SoundfontData data;
    std::vector<std::pair<int, int>> presets;
    if (sampler::loadSoundfont(data, file) != 0) {
        return presets;
    }
    for (uint32_t i = 0; i + 1 < data.phdrCount; ++i) {
        sampler::PresetHeader h;
        data.presetHeader(i, h);
        presets.emplace_back(h.bank, h.preset);
    }
    return presets;
}

class SampleLoader : public PluginSuite<NewerPlugin, "zorsampler"> {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("sampler_loader_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        writeFile(folder_ / "three.sf2", threePresetFile());
        writeFile(folder_ / "other.sf2", threePresetFile());
        writeFile(folder_ / "song.wav",
                  riffForm("WAVE", {riffChunk("fmt ", Bytes(16, 0)), riffChunk("data", {})}));
        audio_.files().setSearchPath({folder_.string()});
    }
    void TearDown() override {
        loaders_.clear(); // modules go before the suite unloads the plug-in
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    ProcessingDriver& newLoader() {
        loaders_.push_back(
            std::make_unique<ProcessingDriver>(plugin(), u"QO Sample Loader", audio_));
        EXPECT_TRUE(loaders_.back()->ok()) << loaders_.back()->error();
        return *loaders_.back();
    }

    // Sets the pins given (file, bank, preset; -1 = leave), runs one block and returns the
    // handle values the loader sent during it.
    std::vector<int32_t> update(ProcessingDriver& loader, const std::u16string* file, int bank = -1,
                                int preset = -1) {
        if (file) {
            loader.setText(PIN_FILE, *file, 5);
        }
        if (bank >= 0) {
            loader.setInt(PIN_BANK, bank, 5);
        }
        if (preset >= 0) {
            loader.setInt(PIN_PRESET, preset, 5);
        }
        return sentHandles([&] { loader.processBlock(); });
    }

    template <class F> std::vector<int32_t> sentHandles(F run) {
        audio_.clearCalls();
        run();
        std::vector<int32_t> values;
        for (const AudioHostCall& c : audio_.callsFor(AudioHostCall::Kind::PinValue, PIN_HANDLE)) {
            values.push_back(c.intValue());
        }
        return values;
    }

    const FileServices::Counts& counts() { return audio_.files().counts(); }

    AudioHost audio_{64, 44100.0f};
    fs::path folder_;
    std::vector<std::unique_ptr<ProcessingDriver>> loaders_;
    const std::u16string three_ = u"three.sf2";
    const std::u16string other_ = u"other.sf2";
    const std::u16string wave_ = u"song.wav";
    const std::u16string missing_ = u"missing.sf2";
};

} // namespace

TEST_F(SampleLoader, BeforeAnyUpdateTheHandlePinAnnouncesNoSoundfont) {
    ProcessingDriver& loader = newLoader();
    mp::MpEventRecord start{};
    start.type = mp::EVT_START;
    const auto sent = sentHandles([&] { loader.processEvents(64, {start}); });
    EXPECT_EQ(sent, std::vector<int32_t>{-1});
    EXPECT_EQ(counts().opens + counts().failedOpens, 0);
}

TEST_F(SampleLoader, LoadsTheFileOnceAndPublishesItsHandle) {
    ProcessingDriver& loader = newLoader();
    // The host's defaults (an empty name, which it cannot open) and the start event.
    EXPECT_EQ(sentHandles([&] {
                  loader.start();
                  loader.processBlock();
              }),
              std::vector<int32_t>{-1});
    EXPECT_EQ(counts().failedOpens, 1);
    const auto first = update(loader, &three_);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GE(first[0], 0);
    EXPECT_LE(first[0], 32767);
    const auto& sentAt = audio_.callsFor(AudioHostCall::Kind::PinValue, PIN_HANDLE);
    EXPECT_EQ(sentAt.at(0).time, 5);
    EXPECT_EQ(counts().opens, 1);
    EXPECT_EQ(counts().reads, 1);
    EXPECT_EQ(audio_.files().openFiles(), 0); // closed after reading

    // The same text again: same handle, nothing sent, the file opened but not read.
    EXPECT_TRUE(update(loader, &three_).empty());
    EXPECT_EQ(counts().opens, 2);
    EXPECT_EQ(counts().reads, 1);
    EXPECT_EQ(audio_.files().openFiles(), 0);

    // A block without updates does nothing at all.
    EXPECT_TRUE(update(loader, nullptr).empty());
    EXPECT_EQ(counts().opens, 2);
}

TEST_F(SampleLoader, ABankOrPresetChangeReusesTheLoadedFile) {
    ProcessingDriver& loader = newLoader();
    const auto first = update(loader, &three_);
    const auto bankChanged = update(loader, nullptr, 1);
    const auto presetChanged = update(loader, nullptr, 0, 1);
    const auto back = update(loader, nullptr, 0, 0);
    ASSERT_EQ(bankChanged.size(), 1u);
    ASSERT_EQ(presetChanged.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    // Each new handle is taken while the previous one is still held, so they differ.
    EXPECT_NE(bankChanged[0], first[0]);
    EXPECT_NE(presetChanged[0], bankChanged[0]);
    EXPECT_NE(back[0], presetChanged[0]);
    EXPECT_EQ(counts().reads, 1);
    // A bank the file lacks still gives a handle (its notes are silent).
    const auto absent = update(loader, nullptr, 77);
    ASSERT_EQ(absent.size(), 1u);
    EXPECT_GE(absent[0], 0);
    EXPECT_EQ(counts().reads, 1);
}

TEST_F(SampleLoader, FailuresPublishMinusOneAndReleaseTheOldHandle) {
    const struct {
        const char* name;
        std::u16string file;
        int opens, failedOpens;
    } cases[] = {
        {"open fails", missing_, 1, 1},
        {"not a SoundFont", wave_, 2, 0},
        {"empty name", u"", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingDriver& loader = newLoader();
        const FileServices::Counts before = counts();
        ASSERT_EQ(update(loader, &three_).size(), 1u);
        EXPECT_EQ(update(loader, &c.file), std::vector<int32_t>{-1});
        EXPECT_EQ(counts().opens - before.opens, c.opens);
        EXPECT_EQ(counts().failedOpens - before.failedOpens, c.failedOpens);
        EXPECT_EQ(audio_.files().openFiles(), 0);
        // The old selection and its file were freed: loading it again reads the file again.
        const int reads = counts().reads;
        ASSERT_EQ(update(loader, &three_).size(), 1u);
        EXPECT_EQ(counts().reads, reads + 1);
        loaders_.clear();
    }
}

TEST_F(SampleLoader, LoadersShareHandlesAndFilesAndReleaseOnDestruction) {
    ProcessingDriver& a = newLoader();
    ProcessingDriver& b = newLoader();
    const auto fromA = update(a, &three_);
    const auto fromB = update(b, &three_);
    ASSERT_EQ(fromA.size(), 1u);
    EXPECT_EQ(fromB, fromA);
    EXPECT_EQ(counts().reads, 1);
    // Another file is a separate load.
    ProcessingDriver& c = newLoader();
    const auto fromC = update(c, &other_);
    ASSERT_EQ(fromC.size(), 1u);
    EXPECT_NE(fromC[0], fromA[0]);
    EXPECT_EQ(counts().reads, 2);

    // While b still holds the file, a new load of it is not read; once both are gone it is.
    loaders_.erase(loaders_.begin()); // a
    ProcessingDriver& d = newLoader();
    EXPECT_EQ(update(d, &three_, 0, 1).size(), 1u);
    EXPECT_EQ(counts().reads, 2);
    loaders_.erase(loaders_.begin());     // b
    loaders_.erase(loaders_.begin() + 1); // d
    ProcessingDriver& e = newLoader();
    EXPECT_EQ(update(e, &three_).size(), 1u);
    EXPECT_EQ(counts().reads, 3);
}

TEST_F(SampleLoader, PresetsOfTheInstalledGeneralMidiSoundfontGetHandles) {
    const fs::path real = TIMGM6MB_PATH;
    if (!fs::exists(real)) {
        GTEST_SKIP() << real << " is not installed (scripts/deps.sh installs it)";
    }
    const std::vector<std::pair<int, int>> listed = listedPresets(real);
    ASSERT_GE(listed.size(), 128u);
    audio_.files().setSearchPath({real.parent_path().string()});
    ProcessingDriver& loader = newLoader();
    const std::u16string name = u"TimGM6mb.sf2";
    // The host hands out a copy of the whole file at every open, so a spread of the listed
    // presets is taken here (every one of them is expanded in the store's own test).
    int32_t previous = -1;
    for (size_t i = 0; i < listed.size(); i += listed.size() / 8) {
        const auto [bank, preset] = listed[i];
        const auto sent = update(loader, previous < 0 ? &name : nullptr, bank, preset);
        ASSERT_EQ(sent.size(), 1u) << bank << "/" << preset;
        EXPECT_GE(sent[0], 0) << bank << "/" << preset;
        previous = sent[0];
    }
    const auto [lastBank, lastPreset] = listed.back();
    const auto last = update(loader, nullptr, lastBank, lastPreset);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_GE(last[0], 0);
    EXPECT_EQ(counts().reads, 1);
}
