// A note that started sounds: a release that comes before the note has played its minimum length
// (10 ms) waits for it, then falls from the level the envelope reached, as fluidsynth plays such
// notes. A note-off on the note-on's tick, or one tick later, is as loud as a held note for those
// 10 ms; a note released during a long attack falls from where the attack got to.
#include "tests/render/RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <algorithm>
#include <cmath>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::timecents;
using rendertest::Wav;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr double kRate = 44100.0;

// A constant sample, the default delay (1 ms), the given attack, a release of 96 dB per 0.1 s.
void writeSoundfont(const std::string& path, double attackSeconds) {
    SoundfontWriter w;
    w.addSample(rendertest::constantLoop(8000));
    w.addInstrument("dc");
    w.addInstrumentZone({genValue(34, timecents(attackSeconds)), genValue(38, timecents(0.1)),
                         genValue(54, 1), genSampleId(0)});
    w.addPreset("dc", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path, w.build());
}

TEST_F(RenderTest, ANoteReleasedAtOnceSoundsItsMinimumLengthFromTheLevelItReached) {
    struct Case {
        const char* what;
        double attackSeconds;
        uint32_t offTicks;   // ticks of 1 ms after the note-on
        double levelAtTenMs; // of the held note's level, where the release starts
    };
    const Case cases[] = {
        {"note-off on the note-on's tick", 0.001, 0, 1.0},
        {"note-off one tick later", 0.001, 1, 1.0},
        // Released in a 20 ms attack: 9 ms of it (after the 1 ms delay) reached 0.45.
        {"note-off on the note-on's tick, long attack", 0.02, 0, 9.0 / 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSoundfont(path("dc.sf2"), c.attackSeconds);
        auto render = [&](uint32_t offTicks, const std::string& name) {
            MidiFileWriter f(0, 500); // ticks of 1 ms
            f.addTrack().noteOn(0, 0, 60, 127).noteOff(offTicks, 0, 60).noteOn(500, 0, 60, 0);
            EXPECT_TRUE(f.writeTo(path(name + ".mid")));
            const auto run = plughost({"render", "--sf2", path("dc.sf2"), "--midi",
                                       path(name + ".mid"), "-o", path(name + ".wav")});
            EXPECT_EQ(run.exitCode, 0) << run.err;
            return readWav(path(name + ".wav"));
        };
        const Wav held = render(500, "held");
        const Wav brief = render(c.offTicks, "brief");
        ASSERT_TRUE(held.ok && brief.ok);
        auto at = [](const Wav& w, double seconds) {
            return double(w.samples.at(2 * size_t(std::lround(seconds * kRate))));
        };
        const double full = at(held, 0.1);
        ASSERT_GT(full, 0.0);
        const double start = c.levelAtTenMs * full; // the release starts at 10 ms
        EXPECT_NEAR(at(brief, 0.0099), c.attackSeconds < 0.005 ? full : at(held, 0.0099),
                    0.01 * full);
        EXPECT_NEAR(brief.peak(), start, 0.01 * full);
        // Half-way through the release: 48 dB below where it started.
        EXPECT_NEAR(20.0 * std::log10(at(brief, 0.06) / start), -48.0, 0.5);
    }
}

} // namespace
