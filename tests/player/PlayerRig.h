// A "QO Sample Loader" and "QO Sample Player" from the built zorsampler plug-in, each driven by
// our host as the real host would, with SoundFont files written to a folder of the test's own.
// The loader publishes a handle; the test hands it to the player's handle pin, as a patch wire
// would.
#pragma once

#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "tests/support/BuiltPlugins.h"
#include "tests/support/SoundfontWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace playertest {

namespace fs = std::filesystem;
using plughost::AudioHost;
using plughost::AudioHostCall;
using plughost::ProcessingDriver;
using testsupport::Bytes;

// On purpose not taken from sampler/SoundfontOscillator2PinIndex.h: an independent check.
enum Pin : int32_t {
    HANDLE = 0,
    PITCH = 1,
    RETRIGGER = 2,
    GATE = 3,
    VELOCITY = 4,
    INTERPOLATION = 5,
    LEFT = 6,
    RIGHT = 7,
};
enum LoaderPin : int32_t { FILE_NAME = 0, BANK = 1, PRESET = 2, LOADER_HANDLE = 3 };

constexpr int32_t kBlock = 64;
constexpr float kRate = 44100.0f;
constexpr float kUnit = 1.0f / 65536.0f; // output of one sample step

// One instrument, one preset (bank 0, preset 0) with one zone per entry of zones.
struct Zone {
    testsupport::SampleDefinition sample;
    std::vector<testsupport::Gen> gens; // sampleID is appended
};
inline Bytes soundfont(const std::vector<Zone>& zones) {
    testsupport::SoundfontWriter w;
    for (const Zone& z : zones)
        w.addSample(z.sample);
    w.addInstrument("inst");
    for (size_t i = 0; i < zones.size(); ++i) {
        auto gens = zones[i].gens;
        gens.push_back(testsupport::genSampleId(uint16_t(i)));
        w.addInstrumentZone(gens);
    }
    w.addPreset("preset", 0, 0);
    w.addPresetZone({testsupport::genInstrument(0)});
    return w.build();
}

inline testsupport::SampleDefinition constantSample(size_t length, int16_t value,
                                                    uint32_t sampleRate = 44100) {
    testsupport::SampleDefinition s;
    s.data.assign(length, value);
    s.sampleRate = sampleRate;
    return s;
}

// s[i] = step * i: the nearest-sample output tells the read position.
inline testsupport::SampleDefinition rampSample(size_t length, int16_t step,
                                                uint32_t sampleRate = 44100) {
    testsupport::SampleDefinition s;
    s.data.resize(length);
    for (size_t i = 0; i < length; ++i)
        s.data[i] = int16_t(int(i) * step);
    s.sampleRate = sampleRate;
    return s;
}

class PlayerRig : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        plugin = plughost::NewerPlugin::load(testsupport::shippedPluginPath("zorsampler"), error);
        ASSERT_NE(plugin, nullptr) << error;
        folder = fs::temp_directory_path() /
                 ("player_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        loaderAudio.files().setSearchPath({folder.string()});
        loader = std::make_unique<ProcessingDriver>(*plugin, u"QO Sample Loader", loaderAudio);
        ASSERT_TRUE(loader->ok()) << loader->error();
        loader->start();
        loader->processBlock();
        newPlayer();
    }
    void TearDown() override {
        player.reset();
        extraLoaders.clear();
        loader.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A fresh player (the old one is released), started as the host starts a module.
    void newPlayer() {
        player.reset();
        playerAudio.clearCalls();
        playerAudio.setCurrentBlock(0);
        player = std::make_unique<ProcessingDriver>(*plugin, u"QO Sample Player", playerAudio);
        ASSERT_TRUE(player->ok()) << player->error();
        player->start();
    }

    void writeFont(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Has driver (a loader) load name; returns the handle on its output pin.
    static int32_t loadWith(ProcessingDriver& driver, const std::string& name) {
        driver.setText(FILE_NAME, std::u16string(name.begin(), name.end()));
        driver.processBlock();
        const auto sent = driver.audioHost().callsFor(AudioHostCall::Kind::PinValue, LOADER_HANDLE);
        return sent.empty() ? -1 : sent.back().intValue();
    }
    int32_t load(const std::string& name, const Bytes& bytes) {
        writeFont(name, bytes);
        return loadWith(*loader, name);
    }
    // Another loader with a host of its own, so its file reads are counted apart
    // (driver.audioHost().files().counts()).
    ProcessingDriver& addLoader() {
        extraAudio.push_back(std::make_unique<AudioHost>(kBlock, kRate));
        extraAudio.back()->files().setSearchPath({folder.string()});
        extraLoaders.push_back(
            std::make_unique<ProcessingDriver>(*plugin, u"QO Sample Loader", *extraAudio.back()));
        extraLoaders.back()->start();
        extraLoaders.back()->processBlock();
        return *extraLoaders.back();
    }

    // A constant (non-streaming) input value from time on, as the host delivers one.
    void setConstant(int32_t pin, float value, int32_t time = 0) {
        float* b = player->buffer(pin);
        std::fill(b + time, b + kBlock, value);
        player->streamStop(pin, time);
    }
    // A streaming input: values for the next block.
    void setStream(int32_t pin, const std::vector<float>& values, bool startEvent) {
        float* b = player->buffer(pin);
        for (int32_t i = 0; i < kBlock; ++i)
            b[i] = values[size_t(std::min<int32_t>(i, int32_t(values.size()) - 1))];
        if (startEvent)
            player->streamStart(pin, 0);
    }

    // Runs blocks and appends both outputs.
    void run(int blocks = 1) {
        for (int i = 0; i < blocks; ++i) {
            player->processBlock();
            left.insert(left.end(), player->buffer(LEFT), player->buffer(LEFT) + kBlock);
            right.insert(right.end(), player->buffer(RIGHT), player->buffer(RIGHT) + kBlock);
        }
    }

    // Handle, interpolation, pitch and velocity, then a rising gate at time.
    void playNote(int32_t handle, float pitch, float velocity = 0.8f, int32_t interpolation = 0,
                  int32_t time = 0) {
        player->setInt(HANDLE, handle);
        player->setInt(INTERPOLATION, interpolation);
        setConstant(PITCH, pitch);
        setConstant(VELOCITY, velocity);
        setConstant(GATE, 0.0f);
        setConstant(GATE, 1.0f, time);
    }

    // Times at which output pin 6 was declared streaming (one per note that made layers).
    std::vector<int32_t> noteStarts() const {
        std::vector<int32_t> times;
        for (const AudioHostCall& c : playerAudio.callsFor(AudioHostCall::Kind::PinStreaming, LEFT))
            if (c.streaming)
                times.push_back(c.block * kBlock + c.time);
        return times;
    }

    std::unique_ptr<plughost::NewerPlugin> plugin;
    fs::path folder;
    AudioHost loaderAudio{kBlock, kRate};
    AudioHost playerAudio{kBlock, kRate};
    std::unique_ptr<ProcessingDriver> loader;
    std::vector<std::unique_ptr<AudioHost>> extraAudio; // outlive their drivers
    std::vector<std::unique_ptr<ProcessingDriver>> extraLoaders;
    std::unique_ptr<ProcessingDriver> player;
    std::vector<float> left, right;
};

} // namespace playertest
