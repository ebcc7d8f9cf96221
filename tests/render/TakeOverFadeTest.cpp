// A voice taken over by the polyphony control fades out through its voice mute instead of being
// cut, and is gone within the fade time. The SoundFont plays a constant (a looped run of one
// sample value), so the mix shows every voice's gain directly.
#include "RenderFixture.h"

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

// Keys 60, 64, 67 struck 0.1 s apart (ticks of 1 ms: division 500 at 120 beats a minute), held
// to 0.5 s. With Max Polyphony 2 the third takes the first one's voice.
void writeThreeNotes(const std::string& path) {
    MidiFileWriter f(0, 500);
    f.addTrack()
        .noteOn(0, 0, 60, 100)
        .noteOn(100, 0, 64, 100)
        .noteOn(100, 0, 67, 100)
        .noteOff(300, 0, 60)
        .noteOff(0, 0, 64)
        .noteOff(0, 0, 67);
    f.writeTo(path);
}

TEST_F(RenderTest, TakenOverVoiceFadesWithinTheFadeTime) {
    // A release of 100 s (8000 timecents): by itself it keeps a released voice near full level.
    writeConstantSoundfont(path("dc.sf2"), {{0, 0, "dc", 8000, 8000}});
    writeThreeNotes(path("three.mid"));
    struct Case {
        const char* fade;
        int fadeSamples; // the module's fade length: fade / 10 x (rate / 100), truncated
    };
    for (const Case c : {Case{"5", 220}, Case{"20", 882}}) {
        const auto run =
            plughost({"render", "--sf2", path("dc.sf2"), "--midi", path("three.mid"), "--voices",
                      "2", "--mute-fade", c.fade, "--gain", "0", "-o", path("o.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("stolen 1\n"), std::string::npos) << run.out;
        const auto wav = readWav(path("o.wav"));
        ASSERT_TRUE(wav.ok);
        auto at = [&](int frame) { return wav.samples[2 * size_t(frame)]; };

        // The take-over: the note-on at 0.2 s; the voice number reaches the mutes 3 samples
        // later (the control's gate compensation) and the fade starts there.
        const int takeOver = kRate / 5 + 3;
        const float one = at(takeOver - 20) / 2.0f; // two voices at full level before it
        ASSERT_GT(one, 0.01f);
        EXPECT_NEAR(at(kRate / 10 - 200), one, 1e-4); // one voice before the second note

        // Half-way through the fade the old voice still sounds at about half its level: a
        // fade, not a cut (a cut leaves 2 voices, no mute leaves almost 3).
        const float middle = at(takeOver + c.fadeSamples / 2) / one;
        EXPECT_NEAR(middle, 2.5f, 0.05f) << c.fade;
        // It falls steadily...
        for (int k = takeOver + 100; k + 20 < takeOver + c.fadeSamples; k += 20) {
            EXPECT_LT(at(k + 20), at(k)) << c.fade << " at " << k;
        }
        // ...and is silent from the end of the fade on, while the release (100 s) alone would
        // have kept it near full level.
        EXPECT_NEAR(at(takeOver + c.fadeSamples + 1) / one, 2.0f, 1e-3) << c.fade;
        EXPECT_NEAR(at(kRate / 2 - 10) / one, 2.0f, 1e-3) << c.fade;
    }
}

} // namespace
