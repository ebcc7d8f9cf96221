// Velocity, channel volume (CC7) and expression (CC11) scale a voice as the SoundFont 2.04 default
// modulators do: each by (value / 127)^2 (the concave curve over 960 cB), volume starting at 100.
// The SoundFont plays a constant, so the mix shows each note's gain directly.
#include "tests/render/RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::writeConstantSoundfont;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

TEST_F(RenderTest, VelocityVolumeAndExpressionFollowTheDefaultCurves) {
    writeConstantSoundfont(path("dc.sf2"));
    // Ticks of 1 ms. Notes of 0.3 s, 0.5 s apart: velocity 127; velocity 64; CC7 64 then
    // velocity 127; CC11 32 too; a reset of all controllers (expression back to 127, volume
    // kept) then velocity 127.
    MidiFileWriter f(0, 500);
    f.addTrack()
        .noteOn(0, 0, 60, 127)
        .noteOff(300, 0, 60)
        .noteOn(200, 0, 60, 64)
        .noteOff(300, 0, 60)
        .controller(100, 0, 7, 64)
        .noteOn(100, 0, 60, 127)
        .noteOff(300, 0, 60)
        .controller(100, 0, 11, 32)
        .noteOn(100, 0, 60, 127)
        .noteOff(300, 0, 60)
        .controller(100, 0, 121, 0)
        .noteOn(100, 0, 60, 127)
        .noteOff(300, 0, 60);
    ASSERT_TRUE(f.writeTo(path("gains.mid")));
    const auto run = plughost(
        {"render", "--sf2", path("dc.sf2"), "--midi", path("gains.mid"), "-o", path("gains.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wav = readWav(path("gains.wav"));
    ASSERT_TRUE(wav.ok);
    auto at = [&](double seconds) { return double(wav.samples.at(2 * size_t(seconds * kRate))); };
    auto squared = [](double v) { return v * v; };

    const double full = at(0.15); // velocity 127 at volume 100
    ASSERT_GT(full, 0.0);
    EXPECT_NEAR(at(0.65) / full, squared(64.0 / 127.0), 1e-5);
    EXPECT_NEAR(at(1.15) / full, squared(64.0 / 100.0), 1e-5);
    EXPECT_NEAR(at(1.65) / full, squared(64.0 / 100.0) * squared(32.0 / 127.0), 1e-5);
    EXPECT_NEAR(at(2.15) / full, squared(64.0 / 100.0), 1e-5);
}

} // namespace
