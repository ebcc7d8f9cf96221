// Runs the built plughost (tests/support/RunPlughost), reads the WAV files it writes, and gives
// each test a fresh folder of its own.
#pragma once

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/RunPlughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sndfile.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace rendertest {

using testsupport::ProgramRun;

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Wav {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    float peak() const {
        float p = 0.0f;
        for (float s : samples) {
            p = std::max(p, std::fabs(s));
        }
        return p;
    }
    bool finite() const {
        for (float s : samples) {
            if (!std::isfinite(s)) {
                return false;
            }
        }
        return true;
    }
};

inline Wav readWav(const std::string& path) {
    Wav w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) {
        return w;
    }
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.format = info.format;
    w.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    w.ok = sf_readf_float(f, w.samples.data(), info.frames) == info.frames;
    sf_close(f);
    return w;
}

// A fresh, empty folder per test, removed afterwards.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        folder_ = std::filesystem::temp_directory_path() /
                  ("plugkit_render_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    ProgramRun plughost(const std::vector<std::string>& args) const {
        return testsupport::runPlughost(args);
    }
    // Names of the files in the folder, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder_;
};

// A time in seconds as a SoundFont generator's timecents.
inline int16_t timecents(double seconds) {
    return static_cast<int16_t>(std::lround(1200.0 * std::log2(seconds)));
}

// A looped run of one sample value (64 samples, the loop from 8 to 56): a voice's gain shows
// directly in the mix.
inline sf2::writer::SampleDefinition constantLoop(int16_t level = 8000) {
    sf2::writer::SampleDefinition s;
    s.data.assign(64, level);
    s.loopStart = 8;
    s.loopEnd = 56;
    return s;
}

// A preset of writeConstantSoundfont: a looped run of one sample value, so that the mix shows
// each voice's gain directly.
struct ConstantPreset {
    uint16_t bank = 0;
    uint16_t preset = 0;
    const char* name = "dc";
    int16_t level = 8000;
    int16_t releaseTimecents = -12000; // the volume envelope's release (the default: 1 ms)
};

inline void writeConstantSoundfont(const std::string& path,
                                   const std::vector<ConstantPreset>& presets = {
                                       ConstantPreset{}}) {
    using namespace testsupport;
    using namespace sf2::writer;
    using namespace plughost::midi::writer;
    SoundfontWriter w;
    for (size_t i = 0; i < presets.size(); ++i) {
        w.addSample(constantLoop(presets[i].level));
        w.addInstrument(presets[i].name);
        w.addInstrumentZone({genValue(54, 1), genValue(38, presets[i].releaseTimecents),
                             genSampleId(static_cast<uint16_t>(i))});
    }
    for (size_t i = 0; i < presets.size(); ++i) {
        w.addPreset(presets[i].name, presets[i].preset, presets[i].bank);
        w.addPresetZone({genInstrument(static_cast<uint16_t>(i))});
    }
    writeFileBytes(path, w.build());
}

} // namespace rendertest
