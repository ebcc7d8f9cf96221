// The song's system exclusive messages and the channel's registered parameters, heard in renders
// through the built plug-ins: a reset takes a channel back to program 0 and its controllers to
// their start, a GS rhythm part makes a channel play the kit (bank 128) or a melody again, the
// master volume scales the mix by its concave law, registered parameters 1 and 2 tune every note
// of the channel, and a non-registered parameter's data entry leaves the wheel's range alone.
#include "tests/render/RenderFixture.h"

#include <cmath>
#include <numeric>

namespace {

using rendertest::ConstantPreset;
using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::Wav;
using rendertest::writeConstantSoundfont;
using namespace testsupport;
using namespace sf2::writer;
using namespace plughost::midi::writer;

constexpr int kRate = 44100;

// Three presets whose levels tell them apart: 0:0 one unit, 0:5 three, the kit 128:0 six.
void writeThreePresets(const std::string& path) {
    writeConstantSoundfont(path,
                           {ConstantPreset{0, 0, "zero", 2000}, ConstantPreset{0, 5, "five", 6000},
                            ConstantPreset{128, 0, "kit", 12000}});
}

// The mean of the left channel over [from, to) seconds.
double level(const Wav& wav, double from, double to) {
    const auto a = size_t(from * kRate), b = size_t(to * kRate);
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) {
        sum += wav.samples[2 * i];
    }
    return sum / double(b - a);
}

std::vector<uint8_t> gsData(uint8_t a1, uint8_t a2, uint8_t a3, uint8_t data) {
    const int sum = a1 + a2 + a3 + data;
    return {0x41, 0x10, 0x42, 0x12, a1, a2, a3, data, uint8_t((128 - sum % 128) % 128), 0xF7};
}

const std::vector<uint8_t> kGmOn = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
const std::vector<uint8_t> kGmOff = {0x7E, 0x7F, 0x09, 0x02, 0xF7};
const std::vector<uint8_t> kGm2On = {0x7E, 0x7F, 0x09, 0x03, 0xF7};
const std::vector<uint8_t> kXgOn = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
const std::vector<uint8_t> kGsReset = gsData(0x40, 0x00, 0x7F, 0x00);

struct SongWideCase {
    const char* what;
    int channel; // 0..15: where the notes play
    // Messages at the start (after the setup below), and at 0.5 s, between the two notes.
    std::vector<std::vector<uint8_t>> atStart;
    std::vector<uint8_t> between;
    int program;   // a program change at the start, or -1
    int volume;    // CC7 at the start, or -1
    double before; // the first note's level in units (0:0's level); < 0: not checked
    double after;  // the second note's
};

// Each case: a note from 0 to 0.5 s, the message at 0.5 s, a note from 0.6 to 1.0 s; the notes'
// levels against 0:0's at the channel's start settings.
TEST_F(RenderTest, SongWideMessagesChangeWhatTheChannelsPlayFromTheirTime) {
    writeThreePresets(path("three.sf2"));
    std::vector<uint8_t> badReset = kGsReset;
    badReset[8] ^= 1;
    const double half = std::pow(8192.0 / 16383.0, 2.0);
    const std::vector<SongWideCase> cases = {
        {"GS reset: program 0", 0, {}, kGsReset, 5, -1, 3.0, 1.0},
        {"GM on: program 0", 0, {}, kGmOn, 5, -1, 3.0, 1.0},
        {"GM2 on: program 0", 0, {}, kGm2On, 5, -1, 3.0, 1.0},
        {"XG on: program 0", 0, {}, kXgOn, 5, -1, 3.0, 1.0},
        {"GS reset, wrong checksum: ignored", 0, {}, badReset, 5, -1, 3.0, 3.0},
        {"GM off: nothing", 0, {}, kGmOff, 5, -1, 3.0, 3.0},
        {"a reset restores the volume", 0, {}, kGmOn, -1, 40, -1.0, 1.0},
        {"rhythm part 3: channel 3 plays the kit",
         2,
         {},
         gsData(0x40, 0x13, 0x15, 0x01),
         -1,
         -1,
         1.0,
         6.0},
        {"rhythm part 0 normal: channel 10 plays a melody",
         9,
         {},
         gsData(0x40, 0x10, 0x15, 0x00),
         -1,
         -1,
         6.0,
         1.0},
        {"a reset ends channel 3's rhythm part",
         2,
         {gsData(0x40, 0x13, 0x15, 0x02)},
         kGsReset,
         -1,
         -1,
         6.0,
         1.0},
        {"a reset keeps channel 10 the kit", 9, {}, kGsReset, -1, -1, 6.0, 6.0},
        {"master volume 8192: the square of a half",
         0,
         {},
         {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7},
         -1,
         -1,
         1.0,
         half},
    };
    // 0:0's level at the start settings: the unit.
    MidiFileWriter plain(0, 500);
    plain.addTrack().noteOn(0, 0, 60, 127).noteOff(500, 0, 60);
    ASSERT_TRUE(plain.writeTo(path("plain.mid")));
    auto run = plughost({"render", "--sf2", path("three.sf2"), "--midi", path("plain.mid"), "-o",
                         path("plain.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const double unit = level(readWav(path("plain.wav")), 0.2, 0.45);
    ASSERT_GT(unit, 0.005);
    for (const SongWideCase& c : cases) {
        MidiFileWriter f(0, 500); // ticks of 1 ms
        MidiTrackWriter& t = f.addTrack();
        for (const auto& m : c.atStart) {
            t.sysex(0, m);
        }
        if (c.program >= 0) {
            t.programChange(0, c.channel, c.program);
        }
        if (c.volume >= 0) {
            t.controller(0, c.channel, 7, c.volume);
        }
        t.noteOn(0, c.channel, 60, 127)
            .noteOff(500, c.channel, 60)
            .sysex(0, c.between)
            .noteOn(100, c.channel, 60, 127)
            .noteOff(400, c.channel, 60);
        ASSERT_TRUE(f.writeTo(path("song.mid")));
        run = plughost({"render", "--sf2", path("three.sf2"), "--midi", path("song.mid"), "-o",
                        path("song.wav")});
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        const Wav wav = readWav(path("song.wav"));
        ASSERT_TRUE(wav.ok) << c.what;
        if (c.before >= 0.0) {
            EXPECT_NEAR(level(wav, 0.2, 0.45) / unit, c.before, 0.01) << c.what;
        } else {
            EXPECT_LT(level(wav, 0.2, 0.45) / unit, 0.9) << c.what; // the setup did lower it
        }
        EXPECT_NEAR(level(wav, 0.8, 0.95) / unit, c.after, 0.01) << c.what;
    }
}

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
double frequency(const Wav& wav, double from, double to) {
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

// One held note at key 69 (440 Hz), every half second a step; each window's pitch says what the
// step did.
TEST_F(RenderTest, RegisteredParametersTuneTheChannelAndNonRegisteredOnesChangeNothing) {
    writeSineSoundfont(path("sine.sf2"));
    MidiFileWriter f(0, 500); // ticks of 1 ms
    f.addTrack()
        .noteOn(0, 0, 69, 100)
        .controller(500, 0, 101, 0) // 0.5 s: fine tuning +50 cents (8192 + 4096)
        .controller(0, 0, 100, 1)
        .controller(0, 0, 6, 96)
        .controller(0, 0, 38, 0)
        .controller(500, 0, 100, 2) // 1.0 s: coarse tuning -12 semitones; its fine byte nothing
        .controller(0, 0, 6, 52)
        .controller(0, 0, 38, 100)
        .controller(500, 0, 100, 0) // 1.5 s: wheel range selected, then a non-registered
        .controller(0, 0, 99, 1)    // parameter takes the selection: its data is dropped
        .controller(0, 0, 98, 8)
        .controller(0, 0, 6, 12)
        .controller(0, 0, 38, 0)
        .channelMessage(0, 0xE0, {0x00, 0x00}) // the wheel at its bottom: the range's 2
        .controller(500, 0, 101, 127)          // 2.0 s: the null parameter deselects
        .controller(0, 0, 100, 127)
        .controller(0, 0, 6, 24)
        .channelMessage(0, 0xE0, {0x01, 0x00}) // the wheel moves: still the range of 2
        .sysex(500, kGmOn)                     // 2.5 s: a reset: tuning and wheel at 0
        .noteOff(500, 0, 69);
    ASSERT_TRUE(f.writeTo(path("tune.mid")));
    const auto run = plughost({"render", "--sf2", path("sine.sf2"), "--midi", path("tune.mid"),
                               "--interp", "4", "-o", path("tune.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Wav wav = readWav(path("tune.wav"));
    ASSERT_TRUE(wav.ok);
    const auto at = [](double cents) { return 440.0 * std::pow(2.0, cents / 1200.0); };
    EXPECT_NEAR(frequency(wav, 0.1, 0.45), 440.0, 1.0);
    EXPECT_NEAR(frequency(wav, 0.6, 0.95), at(50.0), 1.0);
    EXPECT_NEAR(frequency(wav, 1.1, 1.45), at(50.0 - 1200.0), 1.0);
    EXPECT_NEAR(frequency(wav, 1.6, 1.95), at(50.0 - 1200.0 - 200.0), 1.0);
    EXPECT_NEAR(frequency(wav, 2.1, 2.45), at(50.0 - 1200.0 - 200.0 * 8191.0 / 8192.0), 1.0);
    EXPECT_NEAR(frequency(wav, 2.6, 2.95), 440.0, 1.0);
}

} // namespace
