// The voice's modulation at the far ends of what a SoundFont may ask for: a resonant filter swept
// by the modulation LFO stays stable and finite at every resonance, and the modulation LFO to
// volume lowers a note but never raises it above its zone's level.
#include "tests/render/RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <cmath>
#include <vector>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::Wav;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

// One instrument zone over a looped sample with `extra` generators; a sawtooth of 64 samples
// (rich in harmonics for the filter to ring on) or a constant (a level to measure).
void writeSoundfont(const std::string& path, const std::vector<Gen>& extra, bool sawtooth) {
    SoundfontWriter w;
    SampleDefinition s;
    s.data.resize(64);
    for (size_t k = 0; k < s.data.size(); ++k) {
        s.data[k] = sawtooth ? int16_t(-16000 + 500 * int(k)) : int16_t(8000);
    }
    s.loopStart = 8;
    s.loopEnd = 56;
    w.addSample(s);
    w.addInstrument("extreme");
    std::vector<Gen> zone = extra;
    zone.push_back(genValue(54, 1)); // looped
    zone.push_back(genSampleId(0));
    w.addInstrumentZone(zone);
    w.addPreset("extreme", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path, w.build());
}

// 16 notes of 0.25 s each, one after the other: 4 s.
void writeSixteenNotes(const std::string& path) {
    MidiFileWriter f(0, 500); // ticks of 1 ms
    auto& track = f.addTrack();
    for (int i = 0; i < 16; ++i) {
        track.noteOn(0, 0, 48 + i, 100).noteOff(250, 0, 48 + i);
    }
    ASSERT_TRUE(f.writeTo(path));
}

float peakFrom(const Wav& wav, double seconds) {
    float peak = 0.0f;
    for (size_t k = 2 * size_t(seconds * kRate); k < wav.samples.size(); ++k) {
        peak = std::max(peak, std::fabs(wav.samples[k]));
    }
    return peak;
}

double rms(const Wav& wav) {
    double sum = 0.0;
    for (const float s : wav.samples) {
        sum += double(s) * s;
    }
    return std::sqrt(sum / double(std::max<size_t>(wav.samples.size(), 1)));
}

// Cutoff 8000 cents, the modulation LFO at about 110 Hz sweeping it by 12000 cents each way, at
// resonances up to the 96 dB the format allows: every sample finite, the level within the
// resonance's gain at the cutoff, silence once the notes are over, and a summary with a peak.
TEST_F(RenderTest, AResonantFilterSweptByTheLfoStaysStableAtEveryResonance) {
    writeSixteenNotes(path("sixteen.mid"));
    for (const int16_t q : {int16_t(200), int16_t(400), int16_t(960)}) {
        SCOPED_TRACE(q);
        writeSoundfont(path("q.sf2"),
                       {genValue(9, q), genValue(8, 8000), genValue(10, 12000), genValue(22, 4500),
                        genValue(21, -12000)},
                       true);
        const auto run = plughost(
            {"render", "--sf2", path("q.sf2"), "--midi", path("sixteen.mid"), "-o", path("q.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Wav wav = readWav(path("q.wav"));
        ASSERT_TRUE(wav.ok);
        EXPECT_TRUE(wav.finite());
        // The sawtooth reaches 0.5 of full scale; the resonance multiplies a tone at the cutoff by
        // 10^(q / 200) at most, and a swept filter must not pump itself far past that.
        const double resonance = std::pow(10.0, q / 200.0);
        EXPECT_LT(wav.peak(), 0.5 * resonance);
        EXPECT_GT(wav.peak(), 0.0f);
        // The notes end at 4 s and release within milliseconds; the filter rings down after them.
        EXPECT_LT(peakFrom(wav, 4.5), 1e-3f);
        EXPECT_EQ(run.out.find("inf dBFS"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
        // Nothing had to be repaired, so the summary line is the usual one.
        EXPECT_EQ(run.out.find("repaired"), std::string::npos) << run.out;
    }
}

// The modulation LFO to volume (generator 13) at its extremes, at about 110 Hz: the note is never
// louder than the same zone without it, and it still moves the level down.
TEST_F(RenderTest, TheModulationLfoToVolumeNeverRaisesANoteAboveItsZonesLevel) {
    MidiFileWriter f(0, 500);
    f.addTrack().noteOn(0, 0, 60, 127).noteOff(1000, 0, 60);
    ASSERT_TRUE(f.writeTo(path("one.mid")));
    const std::vector<Gen> lfo = {genValue(22, 4500), genValue(21, -12000)};
    writeSoundfont(path("plain.sf2"), lfo, false);
    const auto plainRun = plughost(
        {"render", "--sf2", path("plain.sf2"), "--midi", path("one.mid"), "-o", path("plain.wav")});
    ASSERT_EQ(plainRun.exitCode, 0) << plainRun.err;
    const Wav plain = readWav(path("plain.wav"));
    ASSERT_TRUE(plain.ok);
    ASSERT_GT(plain.peak(), 0.0f);
    for (const int16_t depth : {int16_t(960), int16_t(-960), int16_t(60)}) {
        SCOPED_TRACE(depth);
        std::vector<Gen> gens = lfo;
        gens.push_back(genValue(13, depth));
        writeSoundfont(path("lfo.sf2"), gens, false);
        const auto run = plughost(
            {"render", "--sf2", path("lfo.sf2"), "--midi", path("one.mid"), "-o", path("lfo.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Wav wav = readWav(path("lfo.wav"));
        ASSERT_TRUE(wav.ok);
        EXPECT_LE(wav.peak(), plain.peak() * 1.0001f);
        EXPECT_EQ(run.err.find("over full scale"), std::string::npos) << run.err;
        // Half of each cycle lowers the note: by up to 96 dB, or by up to 6 dB for 60 cB.
        EXPECT_LT(rms(wav), (depth == 60 ? 0.9 : 0.75) * rms(plain));
    }
}

} // namespace
