// The reverb and the chorus in plughost render, end to end: a voice feeds each effect as much as
// CC91 and CC93 send (through the default modulators, also when the controller moves while the
// note sounds), --no-reverb and --no-chorus leave their effect out, a song that sends nothing
// renders bit for bit as with both left out, the reverb's tail is rendered to its end, and the
// same inputs give the same file. The SoundFont plays a looped sine, one zone with no sends of
// its own.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <cmath>
#include <cstring>

namespace {

using rendertest::readText;
using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::Wav;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

void writeSineSoundfont(const std::string& path) {
    SampleDefinition s;
    for (int k = 0; k < 2000; ++k) {
        s.data.push_back(int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * k / 100.0))));
    }
    s.loopStart = 100;
    s.loopEnd = 1900;
    SoundfontWriter w;
    w.addSample(s);
    w.addInstrument("sine");
    w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
    w.addPreset("sine", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path, w.build());
}

// One note from 0 to 0.5 s with CC91 and CC93 set before it; CC91 moves to `laterReverb` at
// 0.25 s when that is not negative. Ticks of 1 ms; the track ends at 1 s.
void writeNote(const std::string& path, int reverb, int chorus, int laterReverb = -1) {
    MidiFileWriter f(0, 500);
    auto& t = f.addTrack();
    t.controller(0, 0, 91, reverb).controller(0, 0, 93, chorus).noteOn(0, 0, 60, 127);
    if (laterReverb >= 0) {
        t.controller(250, 0, 91, laterReverb).noteOff(250, 0, 60);
    } else {
        t.noteOff(500, 0, 60);
    }
    t.meta(500, 0x2F, {}).endOfTrack(false);
    f.writeTo(path);
}

class EffectsRender : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSineSoundfont(path("sine.sf2"));
    }
    Wav render(const std::string& midi, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"render",   "--sf2", path("sine.sf2"), "--midi",
                                         path(midi), "-o",    path("out.wav")};
        args.insert(args.end(), options.begin(), options.end());
        const auto run = plughost(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readWav(path("out.wav"));
    }
};

bool sameBits(const Wav& a, const Wav& b) {
    return a.ok && b.ok && a.samples.size() == b.samples.size() &&
           std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
}

// The energy of a - b over frames [from, to), both sides.
double differenceEnergy(const Wav& a, const Wav& b, size_t from, size_t to) {
    double e = 0.0;
    for (size_t k = 2 * from; k < std::min({2 * to, a.samples.size(), b.samples.size()}); ++k) {
        const double d = double(a.samples[k]) - b.samples[k];
        e += d * d;
    }
    return e;
}

TEST_F(EffectsRender, EachEffectHearsItsSendAndLeavingItOutGivesTheDryRender) {
    struct Case {
        int reverb;
        int chorus;
        std::vector<std::string> options;
        bool dry; // bit for bit the render with both effects left out
    };
    const std::vector<Case> cases = {
        {0, 0, {}, true},
        {127, 0, {"--no-reverb"}, true},
        {0, 127, {"--no-chorus"}, true},
        {127, 127, {"--no-reverb", "--no-chorus"}, true},
        {127, 0, {}, false},
        {0, 127, {}, false},
        {127, 0, {"--no-chorus"}, false},
        {0, 127, {"--no-reverb"}, false},
    };
    for (const Case& c : cases) {
        writeNote(path("note.mid"), c.reverb, c.chorus);
        const Wav dry = render("note.mid", {"--no-reverb", "--no-chorus"});
        const Wav wet = render("note.mid", c.options);
        ASSERT_TRUE(dry.ok && wet.ok);
        EXPECT_EQ(sameBits(dry, wet), c.dry) << c.reverb << " " << c.chorus;
        if (!c.dry) {
            // The return is a fair part of the sound, not a rounding difference.
            const double ratio =
                differenceEnergy(wet, dry, 0, dry.frames()) /
                differenceEnergy(dry,
                                 Wav{true, 0, 2, 0, std::vector<float>(dry.samples.size(), 0.0f)},
                                 0, dry.frames());
            EXPECT_GT(ratio, 0.01) << c.reverb << " " << c.chorus;
        }
    }
}

TEST_F(EffectsRender, TheReturnFollowsHowFarCc91IsUp) {
    // The default modulator sends 200 (0.1 %) at CC91 127, in proportion: a quarter of the way
    // up, a quarter of the send, 12 dB less return.
    writeNote(path("note.mid"), 127, 0);
    const Wav dry = render("note.mid", {"--no-reverb", "--no-chorus"});
    const Wav full = render("note.mid");
    writeNote(path("note.mid"), 32, 0);
    const Wav quarter = render("note.mid");
    ASSERT_TRUE(dry.ok && full.ok && quarter.ok);
    const double db = 10.0 * std::log10(differenceEnergy(full, dry, 0, dry.frames()) /
                                        differenceEnergy(quarter, dry, 0, dry.frames()));
    EXPECT_NEAR(db, 20.0 * std::log10(127.0 / 32.0), 0.3);
}

TEST_F(EffectsRender, ASendFollowsTheControllerWhileTheNoteSounds) {
    // CC91 rises from 0 to 127 at 0.25 s: nothing but the dry sound before, the return after.
    writeNote(path("note.mid"), 0, 0, 127);
    const Wav dry = render("note.mid", {"--no-reverb", "--no-chorus"});
    const Wav wet = render("note.mid");
    ASSERT_TRUE(dry.ok && wet.ok);
    const size_t rise = kRate / 4;
    EXPECT_EQ(differenceEnergy(wet, dry, 0, rise), 0.0);
    EXPECT_GT(differenceEnergy(wet, dry, rise, rise + kRate / 8), 1e-3);
}

TEST_F(EffectsRender, TheReverbTailIsRenderedToItsEndAndTheSameInputsGiveTheSameFile) {
    writeNote(path("note.mid"), 127, 0);
    const Wav dry = render("note.mid", {"--no-reverb", "--no-chorus"});
    const Wav wet = render("note.mid", {"--reverb-room", "1"});
    const std::string first = readText(path("out.wav"));
    render("note.mid", {"--reverb-room", "1"});
    EXPECT_EQ(readText(path("out.wav")), first);
    ASSERT_TRUE(dry.ok && wet.ok);
    // Room 1 decays 60 dB in 3.55 s: the render goes on past the song's end (1 s) while the
    // tail sounds, and ends once it has fallen silent, not cut in the middle of it.
    EXPECT_GT(wet.frames(), dry.frames() + size_t(3 * kRate));
    const size_t end = wet.frames();
    const double late = differenceEnergy(wet, dry, end - kRate / 10, end);
    const double early = differenceEnergy(wet, dry, kRate / 2, kRate / 2 + kRate / 10);
    EXPECT_LT(late, early * 1e-9);
}

} // namespace
