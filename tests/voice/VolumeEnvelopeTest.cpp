// The SoundFont's volume envelope shapes each voice: delay, linear attack, hold, decay in decibels
// to the sustain level, release in decibels after the key is let go, each stage at its time. The
// SoundFont plays a constant, so the mix is the envelope itself (times the note's gains).
#include "tests/render/RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <cmath>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::timecents;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

// Delay 0.1 s, attack 0.1 s, hold 0.1 s, decay 96 dB per 0.48 s down to 20 dB below full
// (200 cB), release 96 dB per 0.96 s. The instrument's global zone gives the delay and the
// attack as defaults for its zone; the hold is the instrument's 0.05 s with the preset zone's
// 1200 timecents added, so the combination rule (instrument absolute, preset added) is at work.
void writeEnvelopeSoundfont(const std::string& path) {
    SoundfontWriter w;
    w.addSample(rendertest::constantLoop(8000));
    w.addInstrument("shaped");
    w.addInstrumentZone({genValue(33, timecents(0.1)), genValue(34, timecents(0.1))});
    w.addInstrumentZone({genValue(35, timecents(0.05)), genValue(36, timecents(0.48)),
                         genValue(37, 200), genValue(38, timecents(0.96)), genValue(54, 1),
                         genSampleId(0)});
    w.addPreset("shaped", 0, 0);
    // Adding 1200 timecents doubles the instrument's hold: 0.1 s.
    w.addPresetZone({genValue(35, 1200), genInstrument(0)});
    writeFileBytes(path, w.build());
}

TEST_F(RenderTest, TheSoundfontVolumeEnvelopeStagesLandAtTheirTimes) {
    writeEnvelopeSoundfont(path("env.sf2"));
    MidiFileWriter f(0, 500); // ticks of 1 ms
    f.addTrack().noteOn(0, 0, 60, 127).noteOff(1000, 0, 60);
    ASSERT_TRUE(f.writeTo(path("one.mid")));
    const auto run = plughost({"render", "--sf2", path("env.sf2"), "--midi", path("one.mid"),
                               "--block", "64", "-o", path("env.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wav = readWav(path("env.wav"));
    ASSERT_TRUE(wav.ok);
    auto at = [&](double seconds) { return double(wav.samples.at(2 * size_t(seconds * kRate))); };
    auto db = [](double ratio) { return 20.0 * std::log10(ratio); };

    const double peak = at(0.25); // in the hold
    ASSERT_GT(peak, 0.0);
    EXPECT_EQ(at(0.05), 0.0);                     // the delay
    EXPECT_NEAR(at(0.15) / peak, 0.5, 0.005);     // half-way up the linear attack
    EXPECT_NEAR(at(0.29) / peak, 1.0, 1e-6);      // still holding
    EXPECT_NEAR(db(at(0.35) / peak), -10.0, 0.1); // 0.05 s into the decay: 96 dB per 0.48 s
    EXPECT_NEAR(db(at(0.8) / peak), -20.0, 0.01); // the sustain level
    EXPECT_NEAR(db(at(1.1) / peak), -30.0, 0.1);  // 0.1 s into the release: 96 dB per 0.96 s
    // The voice ends, and the render with it, once it is 96 dB below full scale with its gains
    // (channel volume 100: -4.2 dB), so 71.8 dB below the sustain level: 0.718 s into the
    // release.
    EXPECT_GT(wav.frames(), size_t((1.0 + 0.71) * kRate));
    EXPECT_LT(wav.frames(), size_t((1.0 + 0.73) * kRate));
}

} // namespace

namespace {

// A note with two layers, one of them delayed by a second: the voice's envelope follows the
// layer that starts at once, so the note sounds from its start (the delayed layer must not
// silence the other).
TEST_F(RenderTest, ALayersDelayDoesNotSilenceTheOtherLayers) {
    SoundfontWriter w;
    w.addSample(rendertest::constantLoop(8000));
    w.addInstrument("two layers");
    w.addInstrumentZone({genValue(33, 0), genValue(54, 1), genSampleId(0)}); // delay 1 s
    w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
    w.addPreset("two layers", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path("layers.sf2"), w.build());
    MidiFileWriter f(0, 500);
    f.addTrack().noteOn(0, 0, 60, 127).noteOff(500, 0, 60);
    ASSERT_TRUE(f.writeTo(path("one.mid")));
    const auto run = plughost({"render", "--sf2", path("layers.sf2"), "--midi", path("one.mid"),
                               "-o", path("layers.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wav = readWav(path("layers.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_GT(wav.samples.at(2 * size_t(0.1 * kRate)), 0.0f);
}

} // namespace
