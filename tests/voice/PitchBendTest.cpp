// The pitch wheel bends every sounding voice of its channel, over the range that registered
// parameter 0 sets (2 semitones at the start); reset all controllers centres it. The SoundFont
// plays a looped 440 Hz sine at key 69, so the output's frequency shows the bend.
#include "tests/render/RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <cmath>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

void writeSineSoundfont(const std::string& path) {
    SoundfontWriter w;
    SampleDefinition s;
    s.data.resize(4410); // 44 whole cycles of 440 Hz
    for (size_t i = 0; i < s.data.size(); ++i) {
        s.data[i] =
            int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 44.0 * double(i) / 4410.0)));
    }
    s.loopStart = 0;
    s.loopEnd = 4410;
    s.originalPitch = 69;
    w.addSample(s);
    w.addInstrument("sine");
    w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
    w.addPreset("sine", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path, w.build());
}

// Upward zero crossings per second of the left channel over [from, to) seconds.
double frequency(const rendertest::Wav& wav, double from, double to) {
    const auto a = size_t(from * kRate), b = size_t(to * kRate);
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = a + 1; i < b; ++i) {
        if (wav.samples[2 * (i - 1)] < 0.0f && wav.samples[2 * i] >= 0.0f) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(kRate) / double(last - first) : 0.0;
}

TEST_F(RenderTest, PitchWheelBendsOverTheRangeOfRegisteredParameterZero) {
    writeSineSoundfont(path("sine.sf2"));
    MidiFileWriter f(0, 500); // ticks of 1 ms
    f.addTrack()
        .noteOn(0, 0, 69, 100)
        .channelMessage(500, 0xE0, {0x7F, 0x7F}) // 0.5 s: the wheel at its top
        .controller(500, 0, 101, 0)              // 1.0 s: range 12 semitones, 0 cents
        .controller(0, 0, 100, 0)
        .controller(0, 0, 6, 12)
        .controller(0, 0, 38, 0)
        .channelMessage(500, 0xE0, {0x00, 0x00}) // 1.5 s: the wheel at its bottom
        .controller(500, 0, 121, 0)              // 2.0 s: reset: centred
        .noteOff(500, 0, 69);
    ASSERT_TRUE(f.writeTo(path("bend.mid")));
    const auto run = plughost({"render", "--sf2", path("sine.sf2"), "--midi", path("bend.mid"),
                               "--interp", "4", "-o", path("bend.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wav = readWav(path("bend.wav"));
    ASSERT_TRUE(wav.ok);

    const double top = 440.0 * std::pow(2.0, 2.0 * 8191.0 / 8192.0 / 12.0);
    EXPECT_NEAR(frequency(wav, 0.1, 0.45), 440.0, 1.0);
    EXPECT_NEAR(frequency(wav, 0.6, 0.95), top, 1.0);
    EXPECT_NEAR(frequency(wav, 1.6, 1.95), 220.0, 1.0); // -12 semitones
    EXPECT_NEAR(frequency(wav, 2.1, 2.45), 440.0, 1.0);
}

} // namespace
