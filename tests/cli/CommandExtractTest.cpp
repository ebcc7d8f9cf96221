// plughost extract: one channel of a file, alone on channel 1 behind a program change, at the
// same times.
#include "tests/render/RenderFixture.h"

#include "host/midi/SmfReader.h"
#include "host/midi/writer/MidiFileWriter.h"

namespace {

using rendertest::RenderTest;

TEST_F(RenderTest, ExtractKeepsTheBusiestChannelsNotesAtTheirTimes) {
    // Channel 3 (index 2) has three notes, channel 1 one, channel 10 two; a controller and a
    // program change of channel 3 are left out.
    plughost::midi::writer::MidiFileWriter w(1, 480);
    w.addTrack().tempo(0, 250000).noteOn(0, 0, 40, 90).noteOff(480, 0, 40);
    w.addTrack()
        .programChange(0, 2, 33)
        .noteOn(0, 2, 60, 100)
        .controller(120, 2, 7, 100)
        .noteOn(120, 2, 62, 80)
        .noteOff(240, 2, 60)
        .noteOn(0, 2, 64, 70)
        .noteOff(480, 2, 62)
        .noteOff(0, 2, 64);
    w.addTrack().noteOn(0, 9, 36, 100).noteOn(240, 9, 38, 100);
    ASSERT_TRUE(w.writeTo(path("in.mid")));

    const auto run = plughost({"extract", path("in.mid"), "-o", path("out.mid"), "--program", "5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "channel 3 notes 3 seconds 0.5\n");

    plughost::midi::SmfSong in;
    plughost::midi::SmfSong out;
    std::string error;
    ASSERT_TRUE(plughost::midi::readSmfFile(path("in.mid"), in, error)) << error;
    ASSERT_TRUE(plughost::midi::readSmfFile(path("out.mid"), out, error)) << error;
    std::vector<plughost::midi::SmfEvent> expected;
    for (const auto& e : in.events) {
        const uint32_t status = e.message & 0xF0;
        if ((e.message & 0x0F) == 2 && (status == 0x80 || status == 0x90)) {
            expected.push_back(e);
        }
    }
    ASSERT_EQ(out.events.size(), expected.size() + 1);
    EXPECT_EQ(out.events[0].message, 0xC0u | 5u << 8);
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& e = out.events[i + 1];
        EXPECT_EQ(e.message, expected[i].message & ~0x0Fu) << i; // now on channel 1
        EXPECT_NEAR(e.seconds, expected[i].seconds, 1.0 / 32000) << i;
    }
}

// A delta time holds at most 2^28 - 1 ticks; longer gaps are bridged so that our own reader takes
// the file back with every note at its tick. Input ticks are output ticks here (32000 to the
// quarter note at one quarter note a second), so the ticks compare exactly. Another channel's
// controllers carry the input itself across its long gaps.
TEST_F(RenderTest, ExtractBridgesGapsLongerThanOneDeltaTimeHolds) {
    constexpr uint64_t kMaxDelta = 0x0FFFFFFF;
    const uint64_t gaps[] = {kMaxDelta, kMaxDelta + 1, 3 * kMaxDelta + 5, 10'000'000'000};
    plughost::midi::writer::MidiFileWriter w(0, 32000);
    auto& track = w.addTrack().tempo(0, 1000000).noteOn(0, 0, 60, 100);
    std::vector<uint64_t> expected{0};
    for (size_t i = 0; i < std::size(gaps); ++i) {
        uint64_t left = gaps[i];
        for (; left > kMaxDelta; left -= kMaxDelta) {
            track.controller(static_cast<uint32_t>(kMaxDelta), 1, 7, 100);
        }
        track.noteOn(static_cast<uint32_t>(left), 0, 61 + static_cast<int>(i), 100);
        expected.push_back(expected.back() + gaps[i]);
    }
    ASSERT_TRUE(w.writeTo(path("gaps.mid")));

    const auto run = plughost({"extract", path("gaps.mid"), "-o", path("out.mid")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("channel 1 notes 5 ", 0), 0u) << run.out;
    plughost::midi::SmfSong out;
    std::string error;
    ASSERT_TRUE(plughost::midi::readSmfFile(path("out.mid"), out, error)) << error;
    ASSERT_EQ(out.events.size(), expected.size() + 1); // the program change first
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out.events[i + 1].tick, expected[i]) << i;
        EXPECT_EQ(out.events[i + 1].message, 0x90u | (60u + i) << 8 | 100u << 16) << i;
    }
}

// A write that fails says why: /dev/full takes no byte, as a full disk does.
TEST_F(RenderTest, ExtractThatCannotWriteSaysWhy) {
    plughost::midi::writer::MidiFileWriter w(0, 480);
    w.addTrack().noteOn(0, 0, 60, 100).noteOff(480, 0, 60);
    ASSERT_TRUE(w.writeTo(path("in.mid")));
    const auto run = plughost({"extract", path("in.mid"), "-o", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "plughost extract: cannot write /dev/full: No space left on device\n");
}

} // namespace
