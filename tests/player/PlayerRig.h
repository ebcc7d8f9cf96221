// A "QO Sample Loader" and "QO Sample Player" from the built zorsampler plug-in (loaded once per
// suite, tests/support/PluginSuite.h), each driven by our host as the real host would, with
// SoundFont files written to a folder of the test's own.
// The loader publishes a handle; the test hands it to the player's handle pin, as a patch wire
// would.
#pragma once

#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "tests/support/PluginSuite.h"
#include "sf2/writer/SoundfontWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace playertest {

namespace fs = std::filesystem;
using plughost::newer::AudioHost;
using plughost::newer::AudioHostCall;
using plughost::newer::ProcessingDriver;
using sf2::writer::Bytes;

// On purpose not taken from sampler/SoundfontOscillator2PinIndex.h: an independent check.
enum Pin : int32_t {
    PIN_HANDLE = 0,
    PIN_PITCH = 1,
    PIN_RETRIGGER = 2,
    PIN_GATE = 3,
    PIN_VELOCITY = 4,
    PIN_INTERPOLATION = 5,
    PIN_LEFT = 6,
    PIN_RIGHT = 7,
};
enum LoaderPin : int32_t {
    PIN_LOADER_FILE_NAME = 0,
    PIN_LOADER_BANK = 1,
    PIN_LOADER_PRESET = 2,
    PIN_LOADER_HANDLE = 3
};

constexpr int32_t kBlock = 64;
constexpr float kRate = 44100.0f;
constexpr float kUnit = 1.0f / 65536.0f; // output of one sample step

// One instrument, one preset (bank 0, preset 0) with one zone per entry of zones.
struct Zone {
    sf2::writer::SampleDefinition sample;
    std::vector<sf2::writer::Gen> gens; // sampleID is appended
};
inline Bytes soundfont(const std::vector<Zone>& zones) {
    sf2::writer::SoundfontWriter w;
    for (const Zone& z : zones)
        w.addSample(z.sample);
    w.addInstrument("inst");
    for (size_t i = 0; i < zones.size(); ++i) {
        auto gens = zones[i].gens;
        gens.push_back(sf2::writer::genSampleId(uint16_t(i)));
        w.addInstrumentZone(gens);
    }
    w.addPreset("preset", 0, 0);
    w.addPresetZone({sf2::writer::genInstrument(0)});
    return w.build();
}

inline sf2::writer::SampleDefinition constantSample(size_t length, int16_t value,
                                                    uint32_t sampleRate = 44100) {
    sf2::writer::SampleDefinition s;
    s.data.assign(length, value);
    s.sampleRate = sampleRate;
    return s;
}

// s[i] = step * i: the nearest-sample output tells the read position.
inline sf2::writer::SampleDefinition rampSample(size_t length, int16_t step,
                                                uint32_t sampleRate = 44100) {
    sf2::writer::SampleDefinition s;
    s.data.resize(length);
    for (size_t i = 0; i < length; ++i)
        s.data[i] = int16_t(int(i) * step);
    s.sampleRate = sampleRate;
    return s;
}

class PlayerRig : public testsupport::PluginSuite<plughost::newer::NewerPlugin, "zorsampler"> {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("player_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        loaderAudio_.files().setSearchPath({folder_.string()});
        loader_ = std::make_unique<ProcessingDriver>(plugin(), u"QO Sample Loader", loaderAudio_);
        ASSERT_TRUE(loader_->ok()) << loader_->error();
        loader_->start();
        loader_->processBlock();
        newPlayer();
    }
    void TearDown() override {
        player_.reset();
        extraLoaders_.clear();
        loader_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // A fresh player (the old one is released), started as the host starts a module.
    void newPlayer() {
        player_.reset();
        playerAudio_.clearCalls();
        playerAudio_.setCurrentBlock(0);
        player_ = std::make_unique<ProcessingDriver>(plugin(), u"QO Sample Player", playerAudio_);
        ASSERT_TRUE(player_->ok()) << player_->error();
        player_->start();
    }

    void writeFont(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Has driver (a loader) load name; returns the handle on its output pin.
    static int32_t loadWith(ProcessingDriver& driver, const std::string& name) {
        driver.setText(PIN_LOADER_FILE_NAME, std::u16string(name.begin(), name.end()));
        driver.processBlock();
        const auto sent =
            driver.audioHost().callsFor(AudioHostCall::Kind::PinValue, PIN_LOADER_HANDLE);
        return sent.empty() ? -1 : sent.back().intValue();
    }
    int32_t load(const std::string& name, const Bytes& bytes) {
        writeFont(name, bytes);
        return loadWith(*loader_, name);
    }
    // Another loader with a host of its own, so its file reads are counted apart
    // (driver.audioHost().files().counts()).
    ProcessingDriver& addLoader() {
        extraAudio_.push_back(std::make_unique<AudioHost>(kBlock, kRate));
        extraAudio_.back()->files().setSearchPath({folder_.string()});
        extraLoaders_.push_back(
            std::make_unique<ProcessingDriver>(plugin(), u"QO Sample Loader", *extraAudio_.back()));
        extraLoaders_.back()->start();
        extraLoaders_.back()->processBlock();
        return *extraLoaders_.back();
    }

    // A constant (non-streaming) input value from time on, as the host delivers one.
    void setConstant(int32_t pin, float value, int32_t time = 0) {
        float* b = player_->buffer(pin);
        std::fill(b + time, b + kBlock, value);
        player_->streamStop(pin, time);
    }
    // A streaming input: values for the next block.
    void setStream(int32_t pin, const std::vector<float>& values, bool startEvent) {
        float* b = player_->buffer(pin);
        for (int32_t i = 0; i < kBlock; ++i)
            b[i] = values[size_t(std::min<int32_t>(i, int32_t(values.size()) - 1))];
        if (startEvent)
            player_->streamStart(pin, 0);
    }

    // Runs blocks and appends both outputs.
    void run(int blocks = 1) {
        for (int i = 0; i < blocks; ++i) {
            player_->processBlock();
            left_.insert(left_.end(), player_->buffer(PIN_LEFT),
                         player_->buffer(PIN_LEFT) + kBlock);
            right_.insert(right_.end(), player_->buffer(PIN_RIGHT),
                          player_->buffer(PIN_RIGHT) + kBlock);
        }
    }

    // Handle, interpolation, pitch and velocity, then a rising gate at time.
    void playNote(int32_t handle, float pitch, float velocity = 0.8f, int32_t interpolation = 0,
                  int32_t time = 0) {
        player_->setInt(PIN_HANDLE, handle);
        player_->setInt(PIN_INTERPOLATION, interpolation);
        setConstant(PIN_PITCH, pitch);
        setConstant(PIN_VELOCITY, velocity);
        setConstant(PIN_GATE, 0.0f);
        setConstant(PIN_GATE, 1.0f, time);
    }

    // Times at which output pin 6 was declared streaming (one per note that made layers).
    std::vector<int32_t> noteStarts() const {
        std::vector<int32_t> times;
        for (const AudioHostCall& c :
             playerAudio_.callsFor(AudioHostCall::Kind::PinStreaming, PIN_LEFT))
            if (c.streaming)
                times.push_back(c.block * kBlock + c.time);
        return times;
    }

    fs::path folder_;
    AudioHost loaderAudio_{kBlock, kRate};
    AudioHost playerAudio_{kBlock, kRate};
    std::unique_ptr<ProcessingDriver> loader_;
    std::vector<std::unique_ptr<AudioHost>> extraAudio_; // outlive their drivers
    std::vector<std::unique_ptr<ProcessingDriver>> extraLoaders_;
    std::unique_ptr<ProcessingDriver> player_;
    std::vector<float> left_, right_;
};

} // namespace playertest
