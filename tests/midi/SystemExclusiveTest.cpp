// The system exclusive messages the host acts on, read from their bytes, and the Standard MIDI
// File reader's list of them (whole, split into packets, escaped).
#include "host/midi/SystemExclusive.h"
#include "host/midi/SmfReader.h"
#include "host/midi/writer/MidiFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plughost::midi::channelOfGsPart;
using plughost::midi::parseSmf;
using plughost::midi::readSystemExclusive;
using plughost::midi::SmfSong;
using plughost::midi::SongWideMessage;
using plughost::midi::writer::MidiFileWriter;
using Kind = SongWideMessage::Kind;

struct SysexCase {
    const char* what;
    std::vector<uint8_t> bytes;
    Kind kind;
    int32_t channel = 0;
    int32_t value = 0;
};

TEST(SystemExclusive, ReadsTheMessagesTheHostActsOnAndNothingElse) {
    const std::vector<SysexCase> cases = {
        {"GM on, every device", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, Kind::GmOn},
        {"GM off", {0xF0, 0x7E, 0x10, 0x09, 0x02, 0xF7}, Kind::GmOff},
        {"GM2 on", {0xF0, 0x7E, 0x00, 0x09, 0x03, 0xF7}, Kind::Gm2On},
        {"GS reset",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
         Kind::GsReset},
        {"GS reset, another device",
         {0xF0, 0x41, 0x17, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
         Kind::GsReset},
        {"GS reset, wrong checksum",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x42, 0xF7},
         Kind::BadChecksum},
        {"XG on", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, Kind::XgOn},
        {"XG on, device 5", {0xF0, 0x43, 0x15, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, Kind::XgOn},
        {"XG parameter request, not a data set",
         {0xF0, 0x43, 0x30, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
         Kind::Other},
        // Part 0 is channel 10; the checksum makes address + data + sum a multiple of 128.
        {"rhythm part 0 drum map 1",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x01, 0x1A, 0xF7},
         Kind::RhythmPart,
         9,
         1},
        {"rhythm part 3 drum map 2",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x02, 0x16, 0xF7},
         Kind::RhythmPart,
         2,
         2},
        {"rhythm part 10 normal",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x00, 0x11, 0xF7},
         Kind::RhythmPart,
         10,
         0},
        {"rhythm part, wrong checksum",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x02, 0x17, 0xF7},
         Kind::BadChecksum},
        {"rhythm part, a map GS does not have",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x03, 0x15, 0xF7},
         Kind::Other},
        {"another GS parameter",
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x7F, 0x3D, 0xF7},
         Kind::Other},
        {"master volume half",
         {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7},
         Kind::MasterVolume,
         0,
         8192},
        {"master volume full",
         {0xF0, 0x7F, 0x10, 0x04, 0x01, 0x7F, 0x7F, 0xF7},
         Kind::MasterVolume,
         0,
         16383},
        {"master volume, low byte counts",
         {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x05, 0x00, 0xF7},
         Kind::MasterVolume,
         0,
         5},
        {"master balance", {0xF0, 0x7F, 0x7F, 0x04, 0x02, 0x00, 0x40, 0xF7}, Kind::Other},
        {"GM on cut short", {0xF0, 0x7E, 0x7F, 0x09, 0xF7}, Kind::Other},
        {"GM on without its F7", {0xF0, 0x7E, 0x7F, 0x09, 0x01}, Kind::Other},
        {"a status byte inside", {0xF0, 0x7E, 0x7F, 0x09, 0x81, 0xF7}, Kind::Other},
        {"another maker", {0xF0, 0x42, 0x30, 0x09, 0x01, 0xF7}, Kind::Other},
        {"nothing", {}, Kind::Other},
    };
    for (const SysexCase& c : cases) {
        const SongWideMessage m = readSystemExclusive(c.bytes);
        EXPECT_EQ(m.kind, c.kind) << c.what;
        if (m.kind == Kind::RhythmPart || m.kind == Kind::MasterVolume) {
            EXPECT_EQ(m.channel, c.channel) << c.what;
            EXPECT_EQ(m.value, c.value) << c.what;
        }
        const bool resets = c.kind == Kind::GmOn || c.kind == Kind::Gm2On ||
                            c.kind == Kind::GsReset || c.kind == Kind::XgOn;
        EXPECT_EQ(m.resets(), resets) << c.what;
    }
}

TEST(SystemExclusive, GsPartsMapToChannelsTenThenOneToNineThenElevenOn) {
    const std::vector<int32_t> channels = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    for (int32_t part = 0; part < 16; ++part) {
        EXPECT_EQ(channelOfGsPart(part), channels[size_t(part)]) << part;
    }
}

// A whole message, one split into an F0 packet and an F7 continuation, an escape that carries
// a whole message, an escape of other bytes (dropped), all timed through the tempo map; the
// channel messages stay a list of their own.
TEST(SystemExclusive, TheReaderKeepsEveryMessageWholeAndTimed) {
    MidiFileWriter w(1, 500); // 500 ticks a quarter at 120 bpm: a tick is 1 ms
    w.addTrack().tempo(0, 500000);
    const std::vector<uint8_t> gmOn = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
    w.addTrack()
        .sysex(0, gmOn)
        .noteOn(0, 0, 60, 100)
        .sysex(100, {0x7F, 0x7F, 0x04})                              // the first packet: no F7 yet
        .raw({0x64, 0xF7, 0x04, 0x01, 0x00, 0x40, 0xF7})             // 100 ticks on, the rest
        .raw({0x00, 0xF7, 0x01, 0xF8})                               // an escape: a clock byte
        .raw({0x32, 0xF7, 0x06, 0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}) // an escaped GM2 on
        .noteOff(50, 0, 60);
    SmfSong song;
    std::string error;
    const std::vector<uint8_t> bytes = w.bytes();
    ASSERT_TRUE(parseSmf(bytes.data(), bytes.size(), song, error)) << error;
    ASSERT_EQ(song.systemExclusive.size(), 3u);
    EXPECT_EQ(song.systemExclusive[0].bytes,
              (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_DOUBLE_EQ(song.systemExclusive[0].seconds, 0.0);
    EXPECT_EQ(song.systemExclusive[1].bytes,
              (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}));
    EXPECT_DOUBLE_EQ(song.systemExclusive[1].seconds, 0.2); // its last packet's time
    EXPECT_EQ(readSystemExclusive(song.systemExclusive[1].bytes).value, 8192);
    EXPECT_EQ(readSystemExclusive(song.systemExclusive[2].bytes).kind, Kind::Gm2On);
    EXPECT_DOUBLE_EQ(song.systemExclusive[2].seconds, 0.25);
    EXPECT_EQ(song.systemExclusive[2].track, 1);
    ASSERT_EQ(song.events.size(), 2u); // the note's on and off alone
    EXPECT_DOUBLE_EQ(song.events[1].seconds, 0.3);
}

} // namespace
