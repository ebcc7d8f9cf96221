// plughost render as a program: the default render, its summary, determinism, the output formats
// and the errors.
#include "RenderFixture.h"

#include "host/midi/writer/MidiFileWriter.h"
#include "host/render/DemoTune.h"
#include "sf2/writer/SoundfontWriter.h"

#include <chrono>
#include <regex>
#include <thread>

namespace {

using rendertest::readText;
using rendertest::readWav;
using rendertest::RenderTest;

long long countNoteOns(const std::vector<plughost::render::SongMessage>& song) {
    long long n = 0;
    for (const auto& m : song) {
        n += (m.message & 0xF0) == 0x90 && ((m.message >> 16) & 0x7F) != 0 ? 1 : 0;
    }
    return n;
}

TEST_F(RenderTest, DefaultRenderIsAudibleBelowFullScaleAndTakesVoicesOver) {
    const auto run = plughost({"render", "-o", path("demo.wav"), "--plot", path("demo.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto wav = readWav(path("demo.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_TRUE(wav.finite());
    EXPECT_GT(wav.peak(), 0.05f);
    EXPECT_LE(wav.peak(), 1.0f); // no sample above 0 dBFS
    // The tune lasts 8 s; its release tail ends within a second.
    EXPECT_GT(wav.frames(), size_t(8 * 44100));
    EXPECT_LT(wav.frames(), size_t(10 * 44100));

    const std::string png = readText(path("demo.png"));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // The summary is the last line; every note of the tune is played and some are taken over.
    const std::regex summary(
        "rendered ([0-9.]+) s in [0-9.]+ s \\([0-9.]+\u00d7 real time\\), peak (-?[0-9.]+) dBFS, "
        "over full scale 0, notes ([0-9]+), max voices ([0-9]+), stolen ([0-9]+)\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, summary)) << run.out;
    EXPECT_NEAR(std::stod(m[1]), double(wav.frames()) / 44100.0, 0.05);
    EXPECT_NEAR(std::stod(m[2]), 20.0 * std::log10(wav.peak()), 0.06);
    EXPECT_EQ(std::stoll(m[3]), countNoteOns(plughost::render::demoTune()));
    EXPECT_GT(std::stoi(m[4]), 8);      // released voices still sound beside the 8 held ones
    EXPECT_LE(std::stoi(m[4]), 3 * 16); // three channels of 8 + 8 voices
    EXPECT_GT(std::stoll(m[5]), 0);
    // Three channels, one of them percussion on the kit the demo stacks over its SoundFont.
    EXPECT_NE(run.out.find("ch 1: 0:0 Demo Layers, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ch 2: 0:2 Demo Square, 4 notes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ch 10: 128:0 Demo Studio Kit, 48 notes\n"), std::string::npos)
        << run.out;
}

TEST_F(RenderTest, SameInputsGiveIdenticalFiles) {
    // A second apart, so nothing taken from the clock (a header time stamp, a generator seeded
    // from the tick count) can stay hidden.
    const auto first = plughost({"render", "-o", path("a.wav"), "--pcm16"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto second = plughost({"render", "-o", path("b.wav"), "--pcm16"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string a = readText(path("a.wav"));
    EXPECT_GT(a.size(), 44100u);
    EXPECT_TRUE(a == readText(path("b.wav")));
    EXPECT_EQ(readWav(path("a.wav")).format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
}

// Float WAVs carry the complete header of a non-PCM format, field by field as readers check it:
// an 18-byte fmt chunk whose extension size is 0, a fact chunk with the frame count, and sizes
// that add up to the file.
TEST_F(RenderTest, FloatWavHasTheCompleteNonPcmHeader) {
    const auto run = plughost({"render", "-o", path("f.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string file = readText(path("f.wav"));
    ASSERT_GT(file.size(), 58u);
    auto u16 = [&](size_t at) {
        return unsigned(uint8_t(file[at])) | unsigned(uint8_t(file[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), file.size() - 8);
    ASSERT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 18u);        // fmt chunk size
    EXPECT_EQ(u16(20), 3u);         // IEEE float
    EXPECT_EQ(u16(22), 2u);         // channels
    EXPECT_EQ(u32(24), 44100u);     // sample rate
    EXPECT_EQ(u32(28), 44100u * 8); // bytes per second
    EXPECT_EQ(u16(32), 8u);         // block align
    EXPECT_EQ(u16(34), 32u);        // bits per sample
    EXPECT_EQ(u16(36), 0u);         // size of the extension
    ASSERT_EQ(file.substr(38, 4), "fact");
    EXPECT_EQ(u32(42), 4u);
    const unsigned frames = u32(46);
    ASSERT_EQ(file.substr(50, 4), "data");
    EXPECT_EQ(u32(54), file.size() - 58);
    EXPECT_EQ(u32(54), frames * 8u);

    const auto wav = readWav(path("f.wav"));
    EXPECT_EQ(wav.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(wav.frames(), frames);
    EXPECT_GT(wav.peak(), 0.05f);
}

// --gain scales the whole mix; the samples it pushes over full scale are counted in the summary
// and named by a warning, kept as they are in a float file and clamped in a 16-bit one.
TEST_F(RenderTest, GainScalesTheMixAndOverloadsAreNeverSilent) {
    const auto plain = plughost({"render", "-o", path("plain.wav"), "--gain", "0"});
    const auto quiet = plughost({"render", "-o", path("quiet.wav"), "--gain", "-6"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    const auto a = readWav(path("plain.wav"));
    const auto b = readWav(path("quiet.wav"));
    ASSERT_EQ(a.samples.size(), b.samples.size());
    const float factor = float(std::pow(10.0, -6.0 / 20.0));
    for (size_t i = 0; i < a.samples.size(); i += 97) {
        ASSERT_EQ(b.samples[i], a.samples[i] * factor) << i;
    }
    EXPECT_TRUE(plain.err.empty()) << plain.err;

    const std::regex over("over full scale ([0-9]+),");
    for (const bool pcm16 : {false, true}) {
        std::vector<std::string> args{"render", "-o", path("loud.wav"), "--gain", "30"};
        if (pcm16) {
            args.push_back("--pcm16");
        }
        const auto loud = plughost(args);
        ASSERT_EQ(loud.exitCode, 0) << loud.err;
        const auto wav = readWav(path("loud.wav"));
        long long counted = 0;
        for (const float x : wav.samples) {
            counted += std::fabs(x) > 1.0f ? 1 : 0;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_search(loud.out, m, over)) << loud.out;
        const long long reported = std::stoll(m[1]);
        EXPECT_GT(reported, 1000) << loud.out;
        EXPECT_EQ(std::count(loud.err.begin(), loud.err.end(), '\n'), 1) << loud.err;
        EXPECT_NE(loud.err.find("warning: " + m[1].str() + " samples over full scale"),
                  std::string::npos)
            << loud.err;
        if (pcm16) {
            EXPECT_NE(loud.err.find("clamped"), std::string::npos) << loud.err;
            EXPECT_EQ(counted, 0);
            EXPECT_FLOAT_EQ(wav.peak(), 1.0f);
        } else {
            EXPECT_EQ(counted, reported); // the float file keeps them
        }
    }
}

// The render lasts to the end of the song's longest track, silence included, and then only as
// long as a voice still sounds.
TEST_F(RenderTest, RenderLastsToTheEndOfTheLongestTrack) {
    plughost::midi::writer::MidiFileWriter w(1, 480);       // 120 bpm: 960 ticks a second
    w.addTrack().noteOn(0, 0, 60, 100).noteOff(240, 0, 60); // ends at 0.25 s
    w.addTrack().endOfTrack(false).controller(0, 0, 7, 100).meta(2880, 0x2F, {}); // at 3 s
    ASSERT_TRUE(w.writeTo(path("late.mid")));
    const auto run = plughost({"render", "--midi", path("late.mid"), "-o", path("late.wav"),
                               "--block", "64", "--channel", "1", "--gain", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wav = readWav(path("late.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_GE(wav.frames(), size_t(3 * 44100));
    EXPECT_LT(wav.frames(), size_t(3 * 44100 + 64)); // the block that reaches the end
    // The note sounded, and had fallen silent long before the end.
    EXPECT_GT(wav.peak(), 0.01f);
    float tail = 0.0f;
    for (size_t i = 2 * size_t(2 * 44100); i < wav.samples.size(); ++i) {
        tail = std::max(tail, std::fabs(wav.samples[i]));
    }
    EXPECT_EQ(tail, 0.0f);
}

TEST_F(RenderTest, PresetsOfTheDemoSoundfontSoundDifferently) {
    // Preset 1 is a stereo pair whose sides differ; preset 0 plays mono layers, centred.
    ASSERT_EQ(plughost({"render", "--preset", "0", "-o", path("p0.wav")}).exitCode, 0);
    ASSERT_EQ(plughost({"render", "--preset", "1", "-o", path("p1.wav")}).exitCode, 0);
    auto sideDifference = [](const rendertest::Wav& w) {
        double d = 0.0;
        for (size_t k = 0; k < w.frames(); ++k) {
            d = std::max(d, double(std::fabs(w.samples[2 * k] - w.samples[2 * k + 1])));
        }
        return d;
    };
    const auto p0 = readWav(path("p0.wav"));
    const auto p1 = readWav(path("p1.wav"));
    ASSERT_TRUE(p0.ok && p1.ok);
    EXPECT_LT(sideDifference(p0), 1e-6);
    EXPECT_GT(sideDifference(p1), 0.01);
}

TEST_F(RenderTest, MissingPresetRendersSilenceWithAWarning) {
    const auto run = plughost({"render", "--bank", "3", "--preset", "7", "-o", path("s.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no preset 7 in bank 3"), std::string::npos) << run.err;
    const auto wav = readWav(path("s.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_GT(wav.frames(), 0u);
    EXPECT_EQ(wav.peak(), 0.0f);
}

// A preset whose zones reach no sample (an instrument or a sample link past the end of its list)
// renders silence, and a warning says so once per preset, however often the song asks for it.
TEST_F(RenderTest, PresetsWhoseLinksPointPastTheEndRenderSilenceWithAWarning) {
    using namespace sf2::writer;
    SoundfontWriter w;
    w.addSample(rendertest::constantLoop(8000));
    w.addInstrument("good");
    w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
    w.addInstrument("far sample");
    w.addInstrumentZone({genValue(54, 1), genSampleId(9)}); // 1 sample
    w.addPreset("Good", 0, 0);
    w.addPresetZone({genInstrument(0)});
    w.addPreset("Far Instrument", 1, 0);
    w.addPresetZone({genInstrument(7)}); // 2 instruments
    w.addPreset("Far Sample", 2, 0);
    w.addPresetZone({genInstrument(1)});
    plughost::midi::writer::writeFileBytes(path("links.sf2"), w.build());
    // Ticks of 1 ms: channel 1 plays program 1 twice, channel 2 program 2, channel 3 program 0.
    plughost::midi::writer::MidiFileWriter f(0, 500);
    f.addTrack()
        .programChange(0, 0, 1)
        .programChange(0, 1, 2)
        .noteOn(0, 0, 60, 100)
        .noteOn(0, 1, 60, 100)
        .noteOff(300, 0, 60)
        .noteOff(0, 1, 60)
        .noteOn(0, 0, 62, 100)
        .noteOff(300, 0, 62)
        .noteOn(0, 2, 60, 100)
        .noteOff(300, 2, 60);
    ASSERT_TRUE(f.writeTo(path("links.mid")));
    const auto run = plughost(
        {"render", "--sf2", path("links.sf2"), "--midi", path("links.mid"), "-o", path("l.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string warning =
        "plughost render: warning: " + path("links.sf2") + " has no zone in preset ";
    const std::string why = " that reaches a sample (its bags, instrument or sample links point "
                            "past the end of their lists); rendering silence\n";
    EXPECT_EQ(run.err, warning + "0:1 Far Instrument" + why + warning + "0:2 Far Sample" + why);
    const auto wav = readWav(path("l.wav"));
    ASSERT_TRUE(wav.ok);
    // The two broken presets' notes are silent; channel 3's note sounds.
    float before = 0.0f;
    for (size_t i = 0; i < 2 * size_t(0.6 * 44100); ++i) {
        before = std::max(before, std::fabs(wav.samples[i]));
    }
    EXPECT_EQ(before, 0.0f);
    EXPECT_GT(wav.peak(), 0.01f);
}

// Each case: exit status 1, one line on stderr naming the problem, and nothing left in the folder
// but the inputs the case made.
TEST_F(RenderTest, ErrorsExitWithOneLineAndLeaveNoFile) {
    plughost::midi::writer::writeFileBytes(path("text.sf2"), {'h', 'e', 'l', 'l', 'o', '\n'});
    plughost::midi::writer::writeFileBytes(path("bad.mid"),
                                           {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0});
    const sf2::writer::SoundfontWriter good = sf2::writer::minimalSoundfont();
    plughost::midi::writer::writeFileBytes(path("good.sf2"), good.build());
    // SoundFonts in which no preset is found: only the terminal preset header; no "pdta" list.
    plughost::midi::writer::writeFileBytes(path("terminal.sf2"),
                                           sf2::writer::SoundfontWriter().build());
    plughost::midi::writer::writeFileBytes(
        path("nopdta.sf2"), sf2::writer::riffForm("sfbk", {good.infoList(), good.sdtaList()}));
    std::filesystem::create_directories(folder_ / "sub");
    const std::vector<std::string> inputs{"bad.mid", "good.sf2",     "nopdta.sf2",
                                          "sub",     "terminal.sf2", "text.sf2"};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases{
        {"missing SoundFont", {"--sf2", path("none.sf2"), "-o", path("o.wav")}, "none.sf2"},
        {"not a SoundFont", {"--sf2", path("text.sf2"), "-o", path("o.wav")}, "not a SoundFont"},
        {"only the terminal preset",
         {"--sf2", path("terminal.sf2"), "-o", path("o.wav")},
         "terminal.sf2 holds no presets"},
        {"no preset list",
         {"--sf2", path("nopdta.sf2"), "--bank", "0", "--preset", "0", "-o", path("o.wav"),
          "--plot", path("p.png")},
         "nopdta.sf2 holds no presets"},
        {"malformed MIDI", {"--midi", path("bad.mid"), "-o", path("o.wav")}, "bad.mid"},
        {"missing MIDI", {"--midi", path("none.mid"), "-o", path("o.wav")}, "none.mid"},
        {"folder missing", {"-o", path("nowhere/o.wav")}, "nowhere/o.wav"},
        {"output is a folder", {"-o", path("sub")}, "sub"},
        {"plot folder missing", {"-o", path("o.wav"), "--plot", path("nowhere/p.png")}, "p.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = plughost(args);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << run.err;
        EXPECT_EQ(listing(), inputs) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(folder_ / "sub")) << c.what;
    }
}

TEST_F(RenderTest, MisusedCommandLineExitsWithTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"render"},
             {"render", "-o", path("o.wav"), "--voices", "33"},
             {"render", "-o", path("o.wav"), "--interp", "2"},
             {"render", "-o", path("o.wav"), "--bogus", "1"},
         }) {
        const auto run = plughost(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_TRUE(listing().empty()) << args.back();
    }
}

} // namespace
