// The channel filter and transpose: what passes, what is changed on the way, what is dropped.
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

struct Message {
    int status;
    int data1;
    int data2;
};

// One message in, at clock 100, on an instance listening to channel index 2 with Transpose +12;
// what comes out (nothing, or one message at 100).
TEST_F(PolyglideTest, ChannelFilterAndTransposeByMessageKind) {
    struct Case {
        const char* name;
        Message in;
        std::vector<Message> out;
    };
    const std::vector<Case> cases = {
        {"note-on on the channel: transposed", {0x92, 60, 90}, {{0x92, 72, 90}}},
        {"note-on on another channel", {0x93, 60, 90}, {}},
        {"controller on the channel: unchanged", {0xB2, 7, 100}, {{0xB2, 7, 100}}},
        {"controller on another channel", {0xB0, 7, 100}, {}},
        {"poly aftertouch: note number not transposed", {0xA2, 60, 50}, {{0xA2, 60, 50}}},
        {"program change", {0xC2, 5, 0}, {{0xC2, 5, 0}}},
        {"channel pressure", {0xD2, 33, 0}, {{0xD2, 33, 0}}},
        {"pitch bend", {0xE2, 0, 64}, {{0xE2, 0, 64}}},
        {"system message", {0xF2, 0, 0}, {}},
        {"timing clock", {0xF8, 0, 0}, {}},
        {"note-on transposed above 127", {0x92, 120, 90}, {}},
        {"note-off for a note without a voice", {0x82, 60, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.channel = 2;
        s.transpose = 12;
        auto host = open(s);
        ASSERT_TRUE(host);
        message(*host, 100, c.in.status, c.in.data1, c.in.data2);
        host->run(200);
        std::vector<Midi> expected;
        for (const auto& m : c.out) {
            expected.push_back(Midi{100, m.status, m.data1, m.data2});
        }
        EXPECT_EQ(midiOut(*host), expected);
    }
}

TEST_F(PolyglideTest, VelocityZeroNoteOnEndsTheNoteAndGoesOutAsItCame) {
    Settings s;
    s.transpose = -5;
    s.maxPolyphony = 1;
    s.polyphonyActive = 1; // a note still holding voice 1 would be ended by the next note-on
    auto host = open(s);
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60, 80);
    noteOn(*host, 200, 60, 0);  // ends the note
    noteOn(*host, 300, 62, 80); // voice 1 is free again: no note-off for 55
    noteOn(*host, 400, 62, 0);
    host->run(500);
    EXPECT_EQ(
        midiOut(*host),
        (std::vector<Midi>{
            {100, 0x90, 55, 80}, {200, 0x90, 55, 0}, {300, 0x90, 57, 80}, {400, 0x90, 57, 0}}));
}

// A note transposed out of range is dropped on the way in and out, and the held-key count does
// not see it: "Chord" glide restarts only when a note-on finds no other key held.
TEST_F(PolyglideTest, NotesTransposedOutOfRangeLeaveNoTrace) {
    struct Case {
        const char* name;
        bool outOfRangeOn;  // key 100 pressed while key 10 is held
        bool outOfRangeOff; // key 100 released
    };
    for (const Case c : {Case{"on and off", true, true}, Case{"on only", true, false},
                         Case{"off only", false, true}}) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.transpose = 48;
        s.glideMode = 1; // Chord
        auto host = open(s);
        ASSERT_TRUE(host);
        noteOn(*host, 100, 10); // note 58, the only key: glide from 58
        if (c.outOfRangeOn) {
            noteOn(*host, 200, 100);
        }
        if (c.outOfRangeOff) {
            noteOff(*host, 300, 100);
        }
        noteOn(*host, 400, 20); // note 68 while 58 is held: no restart
        noteOff(*host, 500, 10);
        noteOff(*host, 600, 20);
        noteOn(*host, 700, 30); // note 78 alone: restart
        host->run(800);
        EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{100, 0x90, 58, 100},
                                                     {400, 0x90, 68, 100},
                                                     {500, 0x80, 58, 0},
                                                     {600, 0x80, 68, 0},
                                                     {700, 0x90, 78, 100}}));
        const auto glide = sampleStatuses(*host, PIN_GLIDE_RESET);
        ASSERT_EQ(glide.size(), 2u);
        EXPECT_EQ(glide[0].clock, 100u);
        EXPECT_FLOAT_EQ(static_cast<float>(glide[0].value), (58 - 9) / 120.0f);
        EXPECT_EQ(glide[1].clock, 700u);
        EXPECT_FLOAT_EQ(static_cast<float>(glide[1].value), (78 - 9) / 120.0f);
    }
}

// The first Transpose report after open is silent; each later change sends All Notes Off once on
// the selected channel; a report of the same value sends nothing. The tables stay.
TEST_F(PolyglideTest, TransposeChangesSendAllNotesOff) {
    Settings s;
    s.channel = 4;
    s.transpose = 7; // reported at open: silent
    auto host = open(s);
    ASSERT_TRUE(host);
    noteOn(*host, 50, 60, 100, 4); // note 67
    host->setInput(PIN_TRANSPOSE, 0, 100);
    host->setInput(PIN_TRANSPOSE, 0, 150);
    host->setInput(PIN_TRANSPOSE, -3, 200);
    noteOff(*host, 300, 67, 0, 4); // note 64 now: holds no voice, dropped
    noteOff(*host, 310, 70, 0, 4); // note 67, still in the table: goes out
    host->run(400);
    EXPECT_EQ(
        midiOut(*host),
        (std::vector<Midi>{
            {50, 0x94, 67, 100}, {100, 0xB4, 123, 0}, {200, 0xB4, 123, 0}, {310, 0x84, 67, 0}}));
}

} // namespace
} // namespace polyglidetest
