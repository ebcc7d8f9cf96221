// What the SoundFont says of a note beyond its samples, as plughost render plays it through the
// real plug-ins: initial attenuation, the channel's pan on every zone (the sine law), the lowpass
// filter's cutoff and resonance, the vibrato LFO and the modulation envelope
// on the pitch, and a voice whose samples have ended no longer keeping the render going. Each
// case renders one note of a one-zone preset whose generators it chooses.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "sf2/writer/SoundfontWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::timecents;
using rendertest::Wav;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

// A looped sine of `period` samples (a whole number of cycles in the loop).
SampleDefinition sine(int period, int16_t amplitude = 8000) {
    SampleDefinition s;
    const int cycles = std::max(1, 4000 / period);
    for (int i = 0; i < period * cycles; ++i) {
        s.data.push_back(
            int16_t(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * i / period))));
    }
    s.loopStart = 0;
    s.loopEnd = uint32_t(s.data.size());
    return s;
}

// Preset 0:0 with one zone per sample, each looping, with the given generators.
void writeSoundfont(const std::string& path, const std::vector<SampleDefinition>& samples,
                    const std::vector<Gen>& gens, bool loop = true) {
    SoundfontWriter w;
    for (const SampleDefinition& s : samples) {
        w.addSample(s);
    }
    w.addInstrument("voiced");
    for (size_t i = 0; i < samples.size(); ++i) {
        std::vector<Gen> zone = gens;
        zone.push_back(genValue(54, loop ? 1 : 0));
        zone.push_back(genSampleId(uint16_t(i)));
        w.addInstrumentZone(zone);
    }
    w.addPreset("voiced", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path, w.build());
}

class VoicingTest : public RenderTest {
protected:
    // Key 60 at velocity 127 held for `seconds` after the channel's pan (CC10) is set.
    Wav renderNote(const std::string& sf2, int pan = 64, double seconds = 1.0) {
        MidiFileWriter f(0, 500); // ticks of 1 ms
        f.addTrack()
            .controller(0, 0, 10, pan)
            .noteOn(0, 0, 60, 127)
            .noteOff(uint32_t(seconds * 1000), 0, 60);
        const std::string midi = path("note.mid");
        EXPECT_TRUE(f.writeTo(midi));
        const std::string wav = path("note.wav");
        const auto run = plughost({"render", "--sf2", sf2, "--midi", midi, "-o", wav});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readWav(wav);
    }
};

// RMS of one side (0 left, 1 right) over [from, to) seconds.
double rms(const Wav& w, int side, double from, double to) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = size_t(from * kRate); i < size_t(to * kRate) && 2 * i + 1 < w.samples.size();
         ++i) {
        const double s = w.samples[2 * i + size_t(side)];
        sum += s * s;
        ++n;
    }
    return n > 0 ? std::sqrt(sum / double(n)) : 0.0;
}

double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The frequencies of the left side's cycles in [from, to) seconds, from its rising zero
// crossings.
std::vector<double> cycleFrequencies(const Wav& w, double from, double to) {
    std::vector<double> crossings;
    for (size_t i = size_t(from * kRate) + 1; i < size_t(to * kRate) && 2 * i < w.samples.size();
         ++i) {
        const double a = w.samples[2 * (i - 1)], b = w.samples[2 * i];
        if (a < 0.0 && b >= 0.0) {
            crossings.push_back(double(i - 1) + -a / (b - a));
        }
    }
    std::vector<double> hz;
    for (size_t k = 1; k < crossings.size(); ++k) {
        hz.push_back(kRate / (crossings[k] - crossings[k - 1]));
    }
    return hz;
}

TEST_F(VoicingTest, InitialAttenuationLowersTheNoteByFourTenthsOfItsCentibels) {
    writeSoundfont(path("plain.sf2"), {rendertest::constantLoop()}, {});
    const double plain = rms(renderNote(path("plain.sf2")), 0, 0.2, 0.8);
    ASSERT_GT(plain, 0.0);
    for (const int16_t centibels : {100, 250, 600}) {
        writeSoundfont(path("quiet.sf2"), {rendertest::constantLoop()}, {genValue(48, centibels)});
        const double quiet = rms(renderNote(path("quiet.sf2")), 0, 0.2, 0.8);
        EXPECT_NEAR(db(quiet / plain), -0.04 * centibels, 0.05) << centibels;
    }
}

TEST_F(VoicingTest, TheChannelsPanMovesEveryZoneAlongTheSineLaw) {
    writeSoundfont(path("mono.sf2"), {rendertest::constantLoop()}, {});
    const Wav centre = renderNote(path("mono.sf2"), 64);
    const double centreLeft = rms(centre, 0, 0.2, 0.8);
    ASSERT_GT(centreLeft, 0.0);
    EXPECT_NEAR(rms(centre, 1, 0.2, 0.8) / centreLeft, 1.0, 1e-4);
    // A zone at pan p (-500 .. 500) has cos and sin of (p + 500) / 1000 x 90 degrees on its
    // sides; CC10 moves it by (value - 64) / 64 x 500.
    const auto side = [](int cc, bool right) {
        const double pan = std::clamp((cc - 64) / 64.0 * 500.0, -500.0, 500.0);
        const double angle = (pan + 500.0) / 1000.0 * std::numbers::pi / 2.0;
        return (right ? std::sin(angle) : std::cos(angle)) / std::sqrt(0.5);
    };
    for (const int cc : {0, 20, 32, 127}) {
        const Wav moved = renderNote(path("mono.sf2"), cc);
        EXPECT_NEAR(rms(moved, 0, 0.2, 0.8) / centreLeft, side(cc, false), 1e-3) << cc;
        EXPECT_NEAR(rms(moved, 1, 0.2, 0.8) / centreLeft, side(cc, true), 1e-3) << cc;
    }

    // A stereo pair: a left-hand sample (type 4) linked to a right-hand one (type 2) of half its
    // level, each zone panned to its side, as stereo instruments are. CC10 moves both zones: at
    // 0 the left zone stays left and the right zone comes to the middle.
    SampleDefinition left = rendertest::constantLoop(8000), right = rendertest::constantLoop(4000);
    left.sampleType = 4;
    left.sampleLink = 1;
    right.sampleType = 2;
    right.sampleLink = 0;
    SoundfontWriter w;
    w.addSample(left);
    w.addSample(right);
    w.addInstrument("pair");
    w.addInstrumentZone({genValue(17, -500), genValue(54, 1), genSampleId(0)});
    w.addInstrumentZone({genValue(17, 500), genValue(54, 1), genSampleId(1)});
    w.addPreset("pair", 0, 0);
    w.addPresetZone({genInstrument(0)});
    writeFileBytes(path("stereo.sf2"), w.build());
    const Wav stereoCentre = renderNote(path("stereo.sf2"), 64);
    const Wav stereoLeft = renderNote(path("stereo.sf2"), 0);
    const double l = rms(stereoCentre, 0, 0.2, 0.8), r = rms(stereoCentre, 1, 0.2, 0.8);
    ASSERT_GT(l, 0.0);
    EXPECT_NEAR(r / l, 0.5, 1e-3); // each half on its own side
    EXPECT_NEAR(rms(stereoLeft, 0, 0.2, 0.8) / l, 1.0 + std::sqrt(0.5) * 0.5, 1e-3);
    EXPECT_NEAR(rms(stereoLeft, 1, 0.2, 0.8) / r, std::sqrt(0.5), 1e-3);
}

TEST_F(VoicingTest, TheLowpassFilterFollowsItsCutoffAndResonance) {
    // 4410 Hz against a cutoff of about 830 Hz (8000 cents): 2.4 octaves above it, where two
    // poles take some 29 dB.
    writeSoundfont(path("open.sf2"), {sine(10)}, {});
    writeSoundfont(path("closed.sf2"), {sine(10)}, {genValue(8, 8000)});
    const double open = rms(renderNote(path("open.sf2")), 0, 0.2, 0.8);
    const double closed = rms(renderNote(path("closed.sf2")), 0, 0.2, 0.8);
    ASSERT_GT(open, 0.0);
    EXPECT_LT(db(closed / open), -25.0);
    EXPECT_GT(db(closed / open), -33.0);

    // 441 Hz at a cutoff of 441 Hz (6900 cents): the resonance raises the gain there by its dB
    // over the flat filter's and lowers the whole by half of them, so half of them remain.
    const int16_t atTone = 6900;
    writeSoundfont(path("flat.sf2"), {sine(100)}, {genValue(8, atTone)});
    const double flat = rms(renderNote(path("flat.sf2")), 0, 0.2, 0.8);
    for (const int16_t centibels : {60, 120, 200}) {
        writeSoundfont(path("peak.sf2"), {sine(100)},
                       {genValue(8, atTone), genValue(9, centibels)});
        const double peak = rms(renderNote(path("peak.sf2")), 0, 0.2, 0.8);
        EXPECT_NEAR(db(peak / flat), centibels / 20.0, 0.3) << centibels;
    }
}

TEST_F(VoicingTest, TheVibratoLfoSwingsThePitchByItsDepth) {
    // 441 Hz; the vibrato at 8.176 Hz (0 cents) and 100 cents deep: the cycles' frequencies
    // range over 200 cents. Without it they stay put.
    writeSoundfont(path("steady.sf2"), {sine(100)}, {});
    writeSoundfont(path("vibrato.sf2"), {sine(100)}, {genValue(6, 100)});
    for (const auto& [file, spanCents] : {std::pair{"steady.sf2", 0.0}, {"vibrato.sf2", 200.0}}) {
        const std::vector<double> hz = cycleFrequencies(renderNote(path(file)), 0.1, 0.9);
        ASSERT_GT(hz.size(), 300u) << file;
        const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
        EXPECT_NEAR(1200.0 * std::log2(*high / *low), spanCents, 6.0) << file;
        EXPECT_NEAR(1200.0 * std::log2(std::sqrt(*high * *low) / 441.0), 0.0, 3.0) << file;
    }
}

TEST_F(VoicingTest, TheModulationEnvelopeBendsThePitchThroughItsStages) {
    // An octave up at once, held 0.3 s, then down over 0.2 s to a sustain of nothing.
    writeSoundfont(path("sweep.sf2"), {sine(100)},
                   {genValue(7, 1200), genValue(27, timecents(0.3)), genValue(28, timecents(0.2)),
                    genValue(29, 1000)});
    const Wav w = renderNote(path("sweep.sf2"));
    const auto meanHz = [&w](double from, double to) {
        const std::vector<double> hz = cycleFrequencies(w, from, to);
        double sum = 0.0;
        for (const double f : hz) {
            sum += f;
        }
        return hz.empty() ? 0.0 : sum / double(hz.size());
    };
    EXPECT_NEAR(meanHz(0.05, 0.25), 882.0, 3.0);                      // hold
    EXPECT_NEAR(meanHz(0.39, 0.41), 441.0 * std::pow(2.0, 0.5), 8.0); // half-way down
    EXPECT_NEAR(meanHz(0.6, 0.9), 441.0, 1.5);                        // sustain
}

TEST_F(VoicingTest, AVoiceWhoseSamplesEndedDoesNotKeepTheRenderGoing) {
    // 0.1 s of sound, not looped, with a release of 8 s: the render ends with the song.
    SampleDefinition s = sine(100);
    s.data.resize(4410);
    writeSoundfont(path("short.sf2"), {s}, {genValue(38, timecents(8.0))}, false);
    const Wav w = renderNote(path("short.sf2"), 64, 0.5);
    ASSERT_TRUE(w.ok);
    EXPECT_GT(rms(w, 0, 0.0, 0.1), 0.0);
    EXPECT_LT(w.frames(), size_t(0.6 * kRate));
}

} // namespace

namespace {

using sf2::Modulator;

// A modulator's source enumerator: index, controller flag, direction, polarity, curve.
uint16_t source(uint16_t index, bool controller, bool maxToMin = false, bool bipolar = false,
                uint16_t curve = 0) {
    return uint16_t(index | (controller ? 0x80 : 0) | (maxToMin ? 0x100 : 0) |
                    (bipolar ? 0x200 : 0) | curve << 10);
}

// One preset (0:0) of one zone per entry: a sample, its instrument generators and modulators, and
// what the preset zone adds.
struct ZoneSpec {
    SampleDefinition sample = rendertest::constantLoop();
    std::vector<Gen> gens;
    std::vector<Modulator> mods;
    std::vector<Gen> presetGens;
    std::vector<Modulator> presetMods;

    ZoneSpec& withSample(SampleDefinition s) { return sample = std::move(s), *this; }
    ZoneSpec& withGens(std::vector<Gen> g) { return gens = std::move(g), *this; }
    ZoneSpec& withMods(std::vector<Modulator> m) { return mods = std::move(m), *this; }
    ZoneSpec& withPresetGens(std::vector<Gen> g) { return presetGens = std::move(g), *this; }
    ZoneSpec& withPresetMods(std::vector<Modulator> m) { return presetMods = std::move(m), *this; }
};
void writeZones(const std::string& path, const std::vector<ZoneSpec>& zones) {
    SoundfontWriter w;
    for (const ZoneSpec& z : zones) {
        w.addSample(z.sample);
    }
    for (size_t i = 0; i < zones.size(); ++i) {
        w.addInstrument("zone" + std::to_string(i));
        std::vector<Gen> gens = zones[i].gens;
        gens.push_back(genValue(54, 1));
        gens.push_back(genSampleId(uint16_t(i)));
        w.addInstrumentZone(gens, zones[i].mods);
    }
    w.addPreset("zones", 0, 0);
    for (size_t i = 0; i < zones.size(); ++i) {
        std::vector<Gen> gens = zones[i].presetGens;
        gens.push_back(genInstrument(uint16_t(i)));
        w.addPresetZone(gens, zones[i].presetMods);
    }
    writeFileBytes(path, w.build());
}

// A channel message before the note (status, data1, data2), at the note's start.
struct Message {
    uint8_t status;
    uint8_t data1, data2;
};

class ZoneVoiceTest : public VoicingTest {
protected:
    // Key `key` at `velocity`, held 1 s, after the setup messages; `during`: more at 0.5 s.
    Wav play(const std::string& sf2, const std::vector<Message>& setup, int velocity = 127,
             int key = 60, const std::vector<Message>& during = {}) {
        MidiFileWriter f(0, 500); // ticks of 1 ms
        auto& t = f.addTrack();
        const auto bytes = [](const Message& m) {
            // Channel pressure has one data byte, every other message here two.
            return (m.status & 0xF0) == 0xD0 ? std::vector<uint8_t>{m.data1}
                                             : std::vector<uint8_t>{m.data1, m.data2};
        };
        for (const Message& s : setup) {
            t.channelMessage(0, s.status, bytes(s));
        }
        t.noteOn(0, 0, key, velocity);
        uint32_t wait = 1000;
        if (!during.empty()) {
            t.channelMessage(500, during[0].status, bytes(during[0]));
            wait = 500;
        }
        t.noteOff(wait, 0, key);
        const std::string midi = path("zones.mid");
        EXPECT_TRUE(f.writeTo(midi));
        const std::string wav = path("zones.wav");
        const auto run = plughost({"render", "--sf2", sf2, "--midi", midi, "-o", wav});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readWav(wav);
    }
};

TEST_F(ZoneVoiceTest, EachZoneOfANoteKeepsItsOwnAttenuationFilterPanAndRelease) {
    // Two zones of one note, one on each side: the left one attenuated by 200 cB (at 0.4: 8 dB),
    // with a long release; the right one with a resonance of 10 dB (the whole 5 dB down) and the
    // shortest release. A note of the left zone alone is the reference.
    writeZones(path("one.sf2"), {ZoneSpec().withGens({genValue(17, -500)})});
    writeZones(path("two.sf2"), {ZoneSpec().withGens({genValue(17, -500), genValue(48, 200),
                                                      genValue(38, timecents(1.0))}),
                                 ZoneSpec().withGens({genValue(17, 500), genValue(9, 100)})});
    const Wav one = play(path("one.sf2"), {});
    const Wav two = play(path("two.sf2"), {});
    const double reference = rms(one, 0, 0.2, 0.8);
    ASSERT_GT(reference, 0.0);
    EXPECT_NEAR(db(rms(two, 0, 0.2, 0.8) / reference), -8.0, 0.05);
    EXPECT_NEAR(db(rms(two, 1, 0.2, 0.8) / reference), -5.0, 0.05);
    // 0.2 s after the note-off the left zone still sounds, the right one has ended.
    EXPECT_GT(rms(two, 0, 1.15, 1.2), 0.05 * rms(two, 0, 0.2, 0.8));
    EXPECT_LT(rms(two, 1, 1.15, 1.2), 1e-6);
}

TEST_F(ZoneVoiceTest, TheFilesModulatorsActFromEverySource) {
    const uint16_t cc2 = source(2, true);
    struct Case {
        const char* name;
        std::vector<Modulator> mods;       // of the instrument zone
        std::vector<Modulator> presetMods; // of the preset zone
        std::vector<Message> setup;
        int velocity;
        double expectedDb;                // against the zone without modulators, same messages
        std::vector<Message> during = {}; // at 0.5 s; expectedDb is then after it
    };
    const std::vector<Case> cases = {
        {"CC2 linear, 120 cB at 64", {{cc2, 48, 240, 0, 0}}, {}, {{0xB0, 2, 64}}, 127, -12.0},
        {"CC2 concave, at 100",
         {{source(2, true, false, false, 1), 48, 960, 0, 0}},
         {},
         {{0xB0, 2, 100}},
         127,
         -96.0 * (-40.0 / 96.0) * std::log10(27.0 / 127.0)},
        {"CC2 switch below the middle",
         {{source(2, true, false, false, 3), 48, 200, 0, 0}},
         {},
         {{0xB0, 2, 63}},
         127,
         0.0},
        {"CC2 switch from the middle",
         {{source(2, true, false, false, 3), 48, 200, 0, 0}},
         {},
         {{0xB0, 2, 64}},
         127,
         -20.0},
        {"channel pressure", {{source(13, false), 48, 256, 0, 0}}, {}, {{0xD0, 64, 0}}, 127, -12.8},
        {"key pressure on the key",
         {{source(10, false), 48, 256, 0, 0}},
         {},
         {{0xA0, 60, 64}},
         127,
         -12.8},
        {"key pressure on another key",
         {{source(10, false), 48, 256, 0, 0}},
         {},
         {{0xA0, 61, 64}},
         127,
         0.0},
        {"the key", {{source(3, false), 48, 128, 0, 0}}, {}, {}, 127, -6.0},
        {"velocity's default replaced",
         {{source(2, false, true, false, 1), 48, 0, 0, 0}},
         {},
         {},
         64,
         40.0 * std::log10(127.0 / 64.0)},
        {"the preset adds",
         {{cc2, 48, 128, 0, 0}},
         {{cc2, 48, 128, 0, 0}},
         {{0xB0, 2, 64}},
         127,
         -12.8},
        {"amount source",
         {{cc2, 48, 256, source(4, true), 0}},
         {},
         {{0xB0, 2, 64}, {0xB0, 4, 64}},
         127,
         -6.4},
        {"absolute value",
         {{source(2, true, false, true), 48, -200, 0, 2}},
         {},
         {{0xB0, 2, 0}},
         127,
         -20.0},
        // Below 0 cB the volume's own attenuation is made up: clamped after everything is added.
        {"wheel down, clamped after",
         {{source(14, false, false, true), 48, 200, 0, 0}},
         {},
         {{0xE0, 0, 0}},
         127,
         40.0 * std::log10(127.0 / 100.0)},
        {"CC2 moved during the note", {{cc2, 48, 240, 0, 0}}, {}, {}, 127, -12.0, {{0xB0, 2, 64}}},
    };
    writeZones(path("plain.sf2"), {ZoneSpec()});
    for (const Case& c : cases) {
        writeZones(path("mod.sf2"), {ZoneSpec().withMods(c.mods).withPresetMods(c.presetMods)});
        const Wav plain = play(path("plain.sf2"), c.setup, c.velocity, 60, c.during);
        const Wav modulated = play(path("mod.sf2"), c.setup, c.velocity, 60, c.during);
        const double from = c.during.empty() ? 0.2 : 0.6;
        const double reference = rms(plain, 0, from, 0.9);
        ASSERT_GT(reference, 0.0) << c.name;
        EXPECT_NEAR(db(rms(modulated, 0, from, 0.9) / reference), c.expectedDb, 0.05) << c.name;
    }
}

TEST_F(ZoneVoiceTest, NegativeAttenuationIsClampedAfterVelocityAndVolume) {
    // Volume 100 takes 4.15 dB: a zone 100 cB below 0 (at 0.4: 4 dB) gets 4 dB of it back, one
    // 500 cB below all of it, and no more.
    writeZones(path("plain.sf2"), {ZoneSpec()});
    const double reference = rms(play(path("plain.sf2"), {}), 0, 0.2, 0.8);
    for (const auto& [centibels, expected] :
         {std::pair{-100, 4.0}, std::pair{-500, 40.0 * std::log10(127.0 / 100.0)}}) {
        writeZones(path("loud.sf2"),
                   {ZoneSpec().withPresetGens({genValue(48, int16_t(centibels))})});
        EXPECT_NEAR(db(rms(play(path("loud.sf2"), {}), 0, 0.2, 0.8) / reference), expected, 0.05)
            << centibels;
    }
}

TEST_F(ZoneVoiceTest, PresetLevelAndScaleTuningPlayAsTheFormatTunes) {
    // A 441 Hz sine at root key 60. SoundFont 2.04: scaleTuning / 100 x (key - root) semitones,
    // plus coarse and fine tuning (instrument and preset levels added) unscaled.
    struct Case {
        std::vector<Gen> gens, presetGens;
        int key;
        double semitones;
    };
    for (const Case& c : {
             Case{{}, {genValue(51, -12)}, 60, -12.0},
             Case{{genValue(52, 50)}, {genValue(52, 50)}, 60, 1.0},
             Case{{genValue(56, 50), genValue(51, -10)}, {}, 72, 0.5 * 12 - 10},
             Case{{genValue(56, 0), genValue(52, 30)}, {}, 80, 0.3},
             Case{{genValue(56, 25), genValue(51, -14), genValue(52, -48)},
                  {},
                  84,
                  0.25 * 24 - 14.48},
             Case{{genValue(58, 48)}, {genValue(51, 5)}, 60, 12 + 5},
         }) {
        writeZones(
            path("tuned.sf2"),
            {ZoneSpec().withSample(sine(100)).withGens(c.gens).withPresetGens(c.presetGens)});
        const std::vector<double> hz =
            cycleFrequencies(play(path("tuned.sf2"), {}, 127, c.key), 0.2, 0.8);
        ASSERT_GT(hz.size(), 50u) << c.semitones;
        const double mean = std::accumulate(hz.begin(), hz.end(), 0.0) / double(hz.size());
        EXPECT_NEAR(1200.0 * std::log2(mean / 441.0), 100.0 * c.semitones, 2.0) << c.semitones;
    }
}

TEST_F(ZoneVoiceTest, ChannelPressureDeepensTheVibrato) {
    // The default modulator: up to 50 cents of vibrato depth; pressure 80 gives 31.25 cents
    // each way at the vibrato's 8.176 Hz.
    writeZones(path("sine.sf2"), {ZoneSpec().withSample(sine(100))});
    for (const auto& [pressure, cents] : {std::pair{0, 0.0}, std::pair{80, 31.25}}) {
        const std::vector<double> hz =
            cycleFrequencies(play(path("sine.sf2"), {{0xD0, uint8_t(pressure), 0}}), 0.1, 0.9);
        ASSERT_GT(hz.size(), 300u);
        const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
        EXPECT_NEAR(1200.0 * std::log2(*high / *low), 2.0 * cents, 4.0) << pressure;
    }
}

} // namespace

namespace {

TEST_F(ZoneVoiceTest, AnExclusiveClassChokesTheSoundingZonesOfTheSameClass) {
    // An open hi-hat (key 46, left) rings on; the closed one (key 42, right) comes 0.3 s later.
    // Of the same exclusive class, the open one ends within a few milliseconds; of another class,
    // or of none, it rings on.
    struct Case {
        int16_t openClass, closedClass;
        bool choked;
    };
    for (const Case c : {Case{1, 1, true}, Case{1, 2, false}, Case{0, 0, false}}) {
        writeZones(path("kit.sf2"), {ZoneSpec().withGens({genKeyRange(46, 46), genValue(17, -500),
                                                          genValue(57, c.openClass)}),
                                     ZoneSpec().withGens({genKeyRange(42, 42), genValue(17, 500),
                                                          genValue(57, c.closedClass)})});
        MidiFileWriter f(0, 500); // ticks of 1 ms
        f.addTrack()
            .noteOn(0, 0, 46, 100)
            .noteOn(300, 0, 42, 100)
            .noteOff(500, 0, 42)
            .noteOff(0, 0, 46);
        ASSERT_TRUE(f.writeTo(path("hats.mid")));
        const auto run = plughost(
            {"render", "--sf2", path("kit.sf2"), "--midi", path("hats.mid"), "-o", path("h.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Wav w = readWav(path("h.wav"));
        const double open = rms(w, 0, 0.1, 0.29);
        ASSERT_GT(open, 0.0);
        EXPECT_GT(rms(w, 1, 0.4, 0.7), 0.0); // the closed hat sounds either way
        if (c.choked) {
            EXPECT_LT(rms(w, 0, 0.31, 0.7), 1e-4 * open) << c.openClass << c.closedClass;
        } else {
            EXPECT_NEAR(rms(w, 0, 0.31, 0.7) / open, 1.0, 1e-3) << c.openClass << c.closedClass;
        }
    }
}

} // namespace
