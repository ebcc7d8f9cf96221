// The Standard MIDI File reader, on files built by the test writer.
#include "host/midi/SmfReader.h"
#include "host/midi/writer/MidiFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using plughost::midi::parseSmf;
using plughost::midi::SmfEvent;
using plughost::midi::SmfSong;
using plughost::midi::writer::MidiFileWriter;

namespace {

// Packs a channel message the way SmfEvent::message holds it: status in the low byte, then data1,
// then data2. For example, packed(0x90, 60, 100) is 0x00643C90.
uint32_t packed(int status, int d1, int d2 = 0) {
    return static_cast<uint32_t>(status | d1 << 8 | d2 << 16);
}

bool parse(const std::vector<uint8_t>& bytes, SmfSong& song, std::string& error) {
    return parseSmf(bytes.data(), bytes.size(), song, error);
}

// Uses EXPECT, not ASSERT, so a failed parse still returns the song and the reader's error is
// printed.
SmfSong parseOk(const std::vector<uint8_t>& bytes) {
    SmfSong song;
    std::string error;
    EXPECT_TRUE(parse(bytes, song, error)) << error;
    return song;
}

// The packed messages in the order the song lists them.
std::vector<uint32_t> messages(const SmfSong& song) {
    std::vector<uint32_t> out;
    for (const auto& e : song.events) {
        out.push_back(e.message);
    }
    return out;
}

} // namespace

// With no tempo event the reader uses 500000 us per quarter. At 480 ticks a quarter, tick 480 is
// 0.5 s and tick 720 is 0.75 s. The writer's note-off carries velocity 64, and the channel is
// added to the status, so channel 3 gives 0x93.
TEST(SmfReader, Format0DefaultTempoGivesHalfASecondPerQuarter) {
    MidiFileWriter w(0, 480);
    w.addTrack().noteOn(0, 0, 60, 100).noteOff(480, 0, 60).noteOn(240, 3, 61, 1);
    const SmfSong song = parseOk(w.bytes());
    EXPECT_EQ(song.format, 0);
    EXPECT_EQ(song.trackCount, 1);
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(messages(song), (std::vector<uint32_t>{packed(0x90, 60, 100), packed(0x80, 60, 64),
                                                     packed(0x93, 61, 1)}));
    EXPECT_DOUBLE_EQ(song.events[0].seconds, 0.0);
    EXPECT_DOUBLE_EQ(song.events[1].seconds, 0.5);
    EXPECT_DOUBLE_EQ(song.events[2].seconds, 0.75);
}

TEST(SmfReader, Format1MergesTracksThroughOneTempoMap) {
    // Tempo track: 120 bpm, then from tick 960 on 60 bpm (1 000 000 us per quarter), then from
    // tick 1440 on 240 bpm. Note track events in between and on the change ticks.
    MidiFileWriter w(1, 480);
    // Deltas 0, 960 and 480 place the tempo changes at ticks 0, 960 and 1440.
    w.addTrack().tempo(0, 500000).tempo(960, 1000000).tempo(480, 250000);
    w.addTrack()
        .noteOn(480, 1, 60, 90)               // tick 480
        .noteOn(480, 1, 62, 90)               // tick 960: on the change, still 1.0 s
        .noteOn(240, 1, 64, 90)               // tick 1200: 1.0 + 0.5
        .noteOn(240, 1, 65, 90)               // tick 1440: 1.0 + 1.0
        .noteOn(960, 1, 67, 90);              // tick 2400: 2.0 + 2 quarters at 0.25 s
    w.addTrack().controller(1200, 2, 7, 100); // tick 1200, later track: after 64 at that tick
    const SmfSong song = parseOk(w.bytes());
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.trackCount, 3);
    struct Expected {
        uint32_t message;
        double seconds;
        int track;
    };
    // Events of all tracks come out sorted by time. At the shared tick 1200 the event of the
    // earlier track (1) comes first. Track numbers count the tempo track as 0.
    const std::vector<Expected> expected = {
        {packed(0x91, 60, 90), 0.5, 1}, {packed(0x91, 62, 90), 1.0, 1},
        {packed(0x91, 64, 90), 1.5, 1}, {packed(0xB2, 7, 100), 1.5, 2},
        {packed(0x91, 65, 90), 2.0, 1}, {packed(0x91, 67, 90), 2.5, 1},
    };
    ASSERT_EQ(song.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(song.events[i].message, expected[i].message);
        EXPECT_DOUBLE_EQ(song.events[i].seconds, expected[i].seconds);
        EXPECT_EQ(song.events[i].track, expected[i].track);
    }
}

// Builds the same events twice, with and without running status, so the two parses can be compared
// directly.
TEST(SmfReader, RunningStatusReadsLikeExplicitStatus) {
    auto build = [](bool running) {
        MidiFileWriter w(0, 96);
        w.addTrack()
            .useRunningStatus(running)
            .noteOn(0, 5, 60, 100)
            .noteOn(10, 5, 64, 100)
            .noteOn(10, 5, 60, 0)
            .programChange(1, 5, 7) // one data byte
            .programChange(1, 5, 9)
            .channelMessage(1, 0xE5, {0x00, 0x40})
            .channelMessage(1, 0xE5, {0x7F, 0x7F});
        return w.bytes();
    };
    const auto explicitBytes = build(false);
    const auto runningBytes = build(true);
    ASSERT_LT(runningBytes.size(), explicitBytes.size()); // the writer really left bytes out
    const SmfSong a = parseOk(explicitBytes);
    const SmfSong b = parseOk(runningBytes);
    EXPECT_EQ(messages(a), messages(b));
    // A note-on of velocity 0 is kept as a 0x95 message. The one-byte program change leaves data2
    // at 0.
    EXPECT_EQ(messages(b),
              (std::vector<uint32_t>{packed(0x95, 60, 100), packed(0x95, 64, 100),
                                     packed(0x95, 60, 0), packed(0xC5, 7), packed(0xC5, 9),
                                     packed(0xE5, 0, 0x40), packed(0xE5, 0x7F, 0x7F)}));
}

TEST(SmfReader, SysexAndMetaAreSkippedAndUnknownChunksIgnored) {
    MidiFileWriter w(1, 480);
    // The 200-byte meta needs a two-byte variable-length size because 200 is above 127.
    w.addTrack()
        .meta(0, 0x03, {'P', 'i', 'a', 'n', 'o'})
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .noteOn(0, 0, 60, 100)
        .meta(10, 0x7F, std::vector<uint8_t>(200, 0x55)) // two-byte length
        .noteOff(10, 0, 60);
    auto bytes = w.bytes(2);
    // An unknown chunk between the tracks, then a second track.
    const std::vector<uint8_t> alien = {'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 1, 2, 3};
    bytes.insert(bytes.end(), alien.begin(), alien.end());
    MidiFileWriter second(1, 480);
    second.addTrack().controller(30, 0, 64, 127);
    const auto tail = second.bytes();
    // Skips the 14-byte MThd chunk (4-byte id, 4-byte length, 6 bytes of data), so only the second
    // writer's MTrk chunk is appended.
    bytes.insert(bytes.end(), tail.begin() + 14, tail.end()); // its MTrk chunk only
    const SmfSong song = parseOk(bytes);
    // The file now holds this writer's track chunk and the appended one, and the reader counts
    // both, skipping the unknown chunk between them.
    EXPECT_EQ(song.trackCount, 2);
    EXPECT_EQ(messages(song), (std::vector<uint32_t>{packed(0x90, 60, 100), packed(0x80, 60, 64),
                                                     packed(0xB0, 64, 127)}));
    // The note-off's tick adds every delta before it, 0 + 0 + 0 + 10 + 10 = 20, including the
    // deltas of the skipped meta and sysex events.
    EXPECT_EQ(song.events[1].tick, 20u);
}

TEST(SmfReader, SmpteDivisionCountsTicksPerSecond) {
    // 25 frames per second, 40 ticks per frame: 1000 ticks a second; tempo events do not count.
    const uint16_t division = static_cast<uint16_t>(((256 - 25) << 8) | 40);
    MidiFileWriter w(0, division);
    w.addTrack().tempo(0, 1000000).noteOn(250, 0, 60, 1).noteOn(1750, 0, 61, 1);
    const SmfSong song = parseOk(w.bytes());
    ASSERT_EQ(song.events.size(), 2u);
    EXPECT_DOUBLE_EQ(song.events[0].seconds, 0.25);
    EXPECT_DOUBLE_EQ(song.events[1].seconds, 2.0);
}

TEST(SmfReader, TrackWithoutEndOfTrackEndsAtItsChunk) {
    MidiFileWriter w(0, 480);
    w.addTrack().noteOn(0, 0, 60, 100).endOfTrack(false);
    EXPECT_EQ(parseOk(w.bytes()).events.size(), 1u);
}

TEST(SmfReader, EventsAfterEndOfTrackAreNotRead) {
    MidiFileWriter w(0, 480);
    // Meta type 0x2F is End of Track. The note after it and the missing final End of Track must
    // not matter.
    w.addTrack().noteOn(0, 0, 60, 100).meta(0, 0x2F, {}).noteOn(0, 0, 61, 100).endOfTrack(false);
    EXPECT_EQ(messages(parseOk(w.bytes())), (std::vector<uint32_t>{packed(0x90, 60, 100)}));
}

// Every way a file can be broken: refused with a message that names the problem.
// The song ends where its longest track ends: the latest End of Track, or the last event of any
// kind of a track that has none, through the tempo map.
TEST(SmfReader, TheSongEndsWhereItsLongestTrackEnds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t endTick;
        double endSeconds;
    };
    std::vector<Case> cases;
    {
        MidiFileWriter w(1, 480); // 480 ticks a quarter, 120 bpm: 1/960 s a tick
        // Ticks 0 to 960 take 1/960 s each, 1.0 s in all. After 960 a tick takes 250000 us / 480 =
        // 1/1920 s, so the End of Track at 2400 lands at 1.0 + 1440/1920 = 1.75 s.
        w.addTrack().tempo(0, 500000).tempo(960, 250000); // 1 s at 120, then 240 bpm
        w.addTrack().noteOn(0, 0, 60, 100).noteOff(480, 0, 60);
        w.addTrack().endOfTrack(false).noteOn(0, 1, 64, 90).meta(2400, 0x2F, {});
        cases.push_back(
            {"a late End of Track, past a tempo change", w.bytes(), 2400, 1.0 + 1440.0 / 1920.0});
    }
    {
        MidiFileWriter w(1, 480);
        w.addTrack().noteOn(0, 0, 60, 100).noteOff(480, 0, 60);
        // With no End of Track, this track ends at its sysex at tick 1920, which is 2.0 s at the
        // default tempo. That is later than the other track.
        w.addTrack().endOfTrack(false).noteOn(0, 1, 64, 90).sysex(1920, {0x7E, 0xF7});
        cases.push_back(
            {"no End of Track: the last event, a system exclusive one", w.bytes(), 1920, 2.0});
    }
    {
        MidiFileWriter w(0, 96);
        w.addTrack().noteOn(0, 0, 60, 100).noteOff(96, 0, 60);
        // 96 ticks at 96 a quarter and the default tempo make 0.5 s.
        cases.push_back({"End of Track with the last note", w.bytes(), 96, 0.5});
    }
    for (const Case& c : cases) {
        const SmfSong song = parseOk(c.file);
        EXPECT_EQ(song.endTick, c.endTick) << c.what;
        EXPECT_DOUBLE_EQ(song.endSeconds, c.endSeconds) << c.what;
        // Events hold channel messages only, so the last event can lie before the end. In the
        // second case the last note is at tick 0 and the end at 1920.
        EXPECT_LE(song.events.back().tick, song.endTick) << c.what; // only channel messages
    }
}

TEST(SmfReader, MalformedFilesAreRefusedWithAClearMessage) {
    auto oneTrack = [](auto&& fill, int format = 0, uint16_t division = 480) {
        MidiFileWriter w(format, division);
        fill(w.addTrack());
        return w.bytes();
    };
    using Track = plughost::midi::writer::MidiTrackWriter;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Returns a copy with one byte changed. In the standard layout, byte 7 is the low byte of the
    // MThd length, 9 of the format, 11 of the track count, and 21 of the first MTrk length.
    auto withHeader = [](std::vector<uint8_t> b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    const auto good = oneTrack([](Track& t) { t.noteOn(0, 0, 60, 100); });
    const std::vector<Case> cases = {
        {"empty", {}, "no MThd header"},
        {"RIFF file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, "no MThd header"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0}, "MThd header"},
        {"header length 5", withHeader(good, 7, 5), "MThd header"},
        {"format 2", withHeader(good, 9, 2), "format 2 is not supported"},
        {"format 0 with two tracks", withHeader(good, 11, 2), "format 0 file declares 2 tracks"},
        {"fewer tracks than declared", withHeader(withHeader(good, 9, 1), 11, 3),
         "file ends after 1 of 3 tracks"},
        {"division 0", oneTrack([](Track& t) { t.noteOn(0, 0, 60, 1); }, 0, 0), "time division"},
        {"SMPTE 26 fps", oneTrack([](Track& t) { t.noteOn(0, 0, 60, 1); }, 0, 0xE628),
         "SMPTE time division"},
        {"delta time of five bytes", oneTrack([](Track& t) {
             // Four bytes with the continuation bit set, then a fifth, exceed the four-byte limit
             // of a variable-length quantity.
             t.raw({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1});
         }),
         "delta time longer than four bytes"},
        {"data byte with no status", oneTrack([](Track& t) {
             t.raw({0x00, 60, 100});
         }),
         "data byte without a status byte"},
        {"running status after meta", oneTrack([](Track& t) {
             // The meta event in between must cancel running status, so the bare data byte 61 that
             // follows has no status.
             t.noteOn(0, 0, 60, 100).meta(0, 0x01, {'a'}).raw({0x00, 61, 100});
         }),
         "data byte without a status byte"},
        {"status inside a message", oneTrack([](Track& t) {
             // 0x80 arrives where the velocity of the 0x90 message is expected.
             t.raw({0x00, 0x90, 60, 0x80});
         }),
         "status byte 0x80 inside a channel message"},
        {"system common byte", oneTrack([](Track& t) {
             t.raw({0x00, 0xF2, 0x00, 0x00});
         }),
         "unexpected status byte 0xF2"},
        {"tempo of two bytes", oneTrack([](Track& t) {
             // A tempo meta needs three data bytes, and this one has two.
             t.meta(0, 0x51, {0x07, 0xA1});
         }),
         "tempo event of length 2"},
        {"tempo of zero",
         oneTrack([](Track& t) { t.noteOn(0, 0, 60, 100).tempo(480, 0).noteOff(480, 0, 60); }),
         "track 0: tempo of 0 microseconds per quarter note at byte 29"},
        {"meta longer than the track", oneTrack([](Track& t) {
             // The meta declares 0x7F bytes of data, but only one follows before the chunk ends.
             t.raw({0x00, 0xFF, 0x01, 0x7F, 'a'}).endOfTrack(false);
         }),
         "meta event runs past the end of the track"},
        {"sysex longer than the track", oneTrack([](Track& t) {
             t.raw({0x00, 0xF0, 0x10, 0x01}).endOfTrack(false);
         }),
         "system exclusive event runs past the end of the track"},
        {"message cut at the chunk end", oneTrack([](Track& t) {
             // The note-on has its key byte but the chunk ends before its velocity.
             t.raw({0x00, 0x90, 60}).endOfTrack(false);
         }),
         "truncated channel message"},
        {"delta cut at the chunk end", oneTrack([](Track& t) {
             // The 0x81 continuation byte promises another delta byte that is not there.
             t.raw({0x00, 0x90, 60, 1, 0x81}).endOfTrack(false);
         }),
         "truncated delta time"},
        {"chunk longer than the file", withHeader(good, 21, 0x40), "runs past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmfSong song;
        // Preset to 7 so the test can see that a refused parse resets the song.
        song.format = 7;
        std::string error;
        EXPECT_FALSE(parse(c.bytes, song, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(song.events.empty());
        EXPECT_EQ(song.format, 0); // nothing half-read is handed back
    }
}

// A file cut anywhere is refused, never read past its end (the sanitizer build checks the reads).
TEST(SmfReader, EveryTruncationOfAValidFileIsRefused) {
    MidiFileWriter w(1, 480);
    w.addTrack().tempo(0, 600000).sysex(0, {1, 2, 3, 0xF7});
    w.addTrack().useRunningStatus(true).noteOn(0, 0, 60, 100).noteOn(1000, 0, 60, 0);
    const auto bytes = w.bytes();
    // Confirms the whole file is valid first. The tempo and sysex events are skipped, which leaves
    // the two notes.
    ASSERT_EQ(parseOk(bytes).events.size(), 2u);
    // Every prefix is shorter than the whole file, down to length 0. Even a cut after the first
    // track chunk must fail, because the header declares two tracks.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        SmfSong song;
        std::string error;
        EXPECT_FALSE(parse(cut, song, error)) << "length " << length;
        EXPECT_FALSE(error.empty());
    }
}

// Random damage either parses or gives a message; it never reads outside the image.
TEST(SmfReader, DamagedFilesNeverCrash) {
    MidiFileWriter w(1, 96);
    w.addTrack().tempo(0, 400000).meta(0, 0x03, {'x'});
    w.addTrack()
        .useRunningStatus(true)
        .noteOn(0, 2, 60, 100)
        .controller(5, 2, 1, 3)
        .noteOn(7, 2, 60, 0);
    const auto bytes = w.bytes();
    std::mt19937 random(12345);
    // The fixed seed makes each run damage the same bytes. Rounds overwrite 1 to 4 random bytes,
    // and only refusals are checked, for a non-empty message.
    for (int round = 0; round < 3000; ++round) {
        auto damaged = bytes;
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i) {
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        }
        SmfSong song;
        std::string error;
        if (!parse(damaged, song, error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(SmfReader, ReadsAFileAndNamesAMissingOne) {
    const std::string path = ::testing::TempDir() + "smf_reader_test.mid";
    MidiFileWriter w(0, 480);
    // 960 ticks at 480 a quarter and the default tempo are 1.0 s.
    w.addTrack().noteOn(960, 9, 36, 127);
    ASSERT_TRUE(w.writeTo(path));
    SmfSong song;
    std::string error;
    ASSERT_TRUE(plughost::midi::readSmfFile(path, song, error)) << error;
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_DOUBLE_EQ(song.events[0].seconds, 1.0);
    std::remove(path.c_str());

    EXPECT_FALSE(plughost::midi::readSmfFile(path, song, error));
    // Once the file is removed, reading it fails, and the error includes the path.
    EXPECT_NE(error.find(path), std::string::npos);

    ASSERT_TRUE(plughost::midi::writer::writeFileBytes(path, {'M', 'T', 'h', 'd', 0}));
    EXPECT_FALSE(plughost::midi::readSmfFile(path, song, error));
    // A five-byte file that starts like a header is refused, and the parse error comes prefixed
    // with the path and ": ".
    EXPECT_NE(error.find(path + ": "), std::string::npos);
    std::remove(path.c_str());
}
