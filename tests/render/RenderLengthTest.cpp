// The longest a render can run, as plughost render checks it against the output's free space
// before it starts (render::renderFramesAtMost, from inside): a song that lets go of every note
// needs no more than its end and the longest release its presets can give, and never less than
// what the render then writes; a song that holds a note (no note-off, a pedal left down) needs
// the whole tail, which the render then fills.
#include "RenderFixture.h"

#include "host/midi/MidiMessage.h"
#include "host/midi/writer/MidiFileWriter.h"
#include "host/render/Render.h"

#include <filesystem>

namespace {

using rendertest::readWav;
using rendertest::RenderTest;
using rendertest::timecents;
using namespace plughost::midi::writer;
using plughost::midi::MessageType;
using plughost::midi::MidiMessage;
namespace render = plughost::render;

constexpr int kRate = 44100;
constexpr double kRelease = 0.5; // the preset's release
constexpr double kNoteOff = 0.5; // the song's note-off (its last message)
constexpr double kTail = 3.0;

struct LengthCase {
    const char* name;
    bool noteOff;  // the song lets the note go
    bool pedal;    // and leaves the hold pedal down
    bool released; // every note is let go by the song's end
};

class RenderLengthTest : public RenderTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RenderLengthTest, TheCheckedLengthHoldsTheRenderAndNoMore) {
    const LengthCase& c = GetParam();
    const std::string sf2 = path("release.sf2");
    rendertest::writeConstantSoundfont(
        sf2, {rendertest::ConstantPreset{.releaseTimecents = timecents(kRelease)}});

    // The song: the CLI renders it from the MIDI file; renderFramesAtMost reads it as messages.
    const auto millis = static_cast<uint32_t>(kNoteOff * 1000);
    MidiFileWriter f(0, 500); // ticks of 1 ms
    auto& track = f.addTrack();
    render::RenderOptions o;
    o.soundfonts = {std::filesystem::absolute(sf2).string()};
    o.sampleRate = kRate;
    o.tailSeconds = kTail;
    o.channels = {render::ChannelPlan{1, {render::PresetChange{0.0, {0, 0}}}, 1}};
    const auto message = [](MessageType type, int data1, int data2) {
        return MidiMessage::make(type, 0, data1, data2).packed();
    };
    if (c.pedal) {
        track.controller(0, 0, 64, 127);
        o.song.push_back({0.0, message(MessageType::Controller, 64, 127)});
    }
    track.noteOn(0, 0, 60, 100);
    o.song.push_back({0.0, message(MessageType::NoteOn, 60, 100)});
    if (c.noteOff) {
        track.noteOff(millis, 0, 60);
        o.song.push_back({kNoteOff, message(MessageType::NoteOff, 60, 0)});
    } else {
        track.controller(millis, 0, 7, 100); // the last message, holding nothing
        o.song.push_back({kNoteOff, message(MessageType::Controller, 7, 100)});
    }
    const std::string midi = path("song.mid");
    ASSERT_TRUE(f.writeTo(midi));

    const uint64_t checked = render::renderFramesAtMost(o);
    const std::string wav = path("song.wav");
    const auto run = plughost({"render", "--sf2", sf2, "--midi", midi, "--tail", "3", "-o", wav});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto written = static_cast<uint64_t>(readWav(wav).frames());
    EXPECT_LE(written, checked) << "the render wrote more than was checked";

    const auto last = static_cast<uint64_t>(kNoteOff * kRate);
    if (c.released) {
        // The release after the note-off, and a tenth of a second for the note's minimum length,
        // the module's delay, the blocks and the cut's fade.
        EXPECT_LE(checked, last + static_cast<uint64_t>((kRelease + 0.1) * kRate));
        EXPECT_GE(written, last + static_cast<uint64_t>(0.9 * kRelease * kRate));
    } else {
        // A held note sounds until the tail cuts it: the check and the render both go that far.
        EXPECT_EQ(checked, last + static_cast<uint64_t>(kTail * kRate));
        EXPECT_EQ(written, checked);
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, RenderLengthTest,
                         ::testing::Values(LengthCase{"released", true, false, true},
                                           LengthCase{"held", false, false, false},
                                           LengthCase{"pedalDown", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
