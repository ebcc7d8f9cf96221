// A SoundFont with very many presets: each note still finds its channel's preset (now through an
// index of the headers, built once, not a scan of them per note), so the unused presets change
// nothing in the sound. How long such a file takes is a benchmark's figure, not a test's.
#include "RenderFixture.h"

namespace {

using namespace sf2::writer;
using rendertest::readText;
using rendertest::RenderTest;

// The song's presets (bank 0, presets 0-15, and the drum kit), after `unused` presets with no
// zones in banks the song never asks for.
Bytes soundfontWith(size_t unused) {
    SoundfontWriter w;
    w.addSample(rendertest::constantLoop(4000));
    w.addInstrument("inst");
    w.addInstrumentZone({genValue(54, 1), genSampleId(0)});
    for (size_t i = 0; i < unused; ++i) {
        w.addPreset("unused", uint16_t(i % 128), uint16_t(129 + i / 128));
    }
    for (uint16_t p = 0; p < 16; ++p) {
        w.addPreset("used", p, 0);
        w.addPresetZone({genInstrument(0)});
    }
    w.addPreset("drums", 0, 128);
    w.addPresetZone({genInstrument(0)});
    return w.build();
}

TEST_F(RenderTest, ManyPresetsBeforeTheSongsOnesChangeNothingInTheSound) {
    constexpr int kNotes = 2000;
    plughost::midi::writer::MidiFileWriter song(0, 480);
    auto& track = song.addTrack();
    for (int c = 0; c < 16; ++c) {
        track.programChange(0, c, c);
    }
    for (int i = 0; i < kNotes; i += 16) { // 16 notes every 8 ticks, each 6 ticks long
        for (int c = 0; c < 16; ++c) {
            track.noteOn(c == 0 && i > 0 ? 2 : 0, c, 40 + i % 40, 100);
        }
        for (int c = 0; c < 16; ++c) {
            track.noteOff(c == 0 ? 6 : 0, c, 40 + i % 40);
        }
    }
    ASSERT_TRUE(song.writeTo(path("song.mid")));
    plughost::midi::writer::writeFileBytes(path("few.sf2"), soundfontWith(0));
    plughost::midi::writer::writeFileBytes(path("many.sf2"), soundfontWith(100000));

    const auto render = [&](const std::string& soundfont, const std::string& out) {
        const auto run = plughost(
            {"render", "--sf2", path(soundfont), "--midi", path("song.mid"), "-o", path(out)});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    };
    const std::string few = render("few.sf2", "few.wav");
    const std::string many = render("many.sf2", "many.wav");
    // Every channel plays its own "used" preset in both, with every note.
    for (int c = 1; c <= 16; ++c) {
        EXPECT_NE(many.find("ch " + std::to_string(c) + ": "), std::string::npos) << many;
    }
    const std::string fewWav = readText(path("few.wav"));
    EXPECT_GT(fewWav.size(), 1000u);
    EXPECT_TRUE(fewWav == readText(path("many.wav")));
}

} // namespace
