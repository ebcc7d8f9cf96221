// Voice numbers, the polyphony limit with the module's own note-offs, and the two timing
// compensations.
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

constexpr int ON = 0x90;
constexpr int OFF = 0x80;

// Max Polyphony 2, keys 60, 62, 64 pressed in turn, then released in turn.
TEST_F(PolyglideTest, ThirdKeyTakesOverTheFirstVoice) {
    struct Case {
        const char* name;
        int polyphonyActive;
        int monoMode;
        std::vector<Midi> midi;
    };
    const std::vector<Case> cases = {
        {"polyphony on: the module ends 60 itself, 60's key-up is dropped",
         1,
         0,
         {{100, ON, 60, 100},
          {200, ON, 62, 100},
          {300, OFF, 60, 64},
          {300, ON, 64, 100},
          {500, OFF, 62, 10},
          {600, OFF, 64, 10}}},
        {"polyphony off: no note-off of its own, 60's key-up goes out",
         0,
         0,
         {{100, ON, 60, 100},
          {200, ON, 62, 100},
          {300, ON, 64, 100},
          {400, OFF, 60, 10},
          {500, OFF, 62, 10},
          {600, OFF, 64, 10}}},
        {"mono mode on: same as polyphony off",
         1,
         1,
         {{100, ON, 60, 100},
          {200, ON, 62, 100},
          {300, ON, 64, 100},
          {400, OFF, 60, 10},
          {500, OFF, 62, 10},
          {600, OFF, 64, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.maxPolyphony = 2;
        s.polyphonyActive = c.polyphonyActive;
        s.monoMode = c.monoMode;
        auto host = open(s);
        ASSERT_TRUE(host);
        noteOn(*host, 100, 60);
        noteOn(*host, 200, 62);
        noteOn(*host, 300, 64);
        noteOff(*host, 400, 60, 10);
        noteOff(*host, 500, 62, 10);
        noteOff(*host, 600, 64, 10);
        host->run(700);
        EXPECT_EQ(midiOut(*host), c.midi);
        EXPECT_EQ(noteVoices(*host), (std::vector<Status>{{103, 1}, {203, 2}, {303, 1}}));
    }
}

// The rotating pointer: a free voice at the pointer is taken, else the lowest free one (and the
// pointer moves there), else the pointer's voice is stolen.
TEST_F(PolyglideTest, RotatingPointerMovesToTheVoiceItFindsFree) {
    Settings s;
    s.maxPolyphony = 4;
    s.polyphonyActive = 1;
    auto host = open(s);
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60);  // voice 1
    noteOn(*host, 110, 62);  // 2
    noteOn(*host, 120, 64);  // 3
    noteOn(*host, 130, 65);  // 4, pointer at 4
    noteOff(*host, 200, 62); // frees voice 2
    noteOn(*host, 300, 67);  // pointer wraps to busy 1; lowest free is 2; pointer moves to 2
    noteOff(*host, 400, 60); // frees 1
    noteOff(*host, 410, 64); // frees 3
    noteOn(*host, 500, 69);  // tries 3 first (not 1)
    noteOn(*host, 600, 71);  // tries 4: busy; lowest free is 1
    noteOn(*host, 700, 72);  // tries 2: busy, none free: voice 2 stolen from 67
    host->run(800);
    const std::vector<Status> expected = {{103, 1}, {113, 2}, {123, 3}, {133, 4},
                                          {303, 2}, {503, 3}, {603, 1}, {703, 2}};
    EXPECT_EQ(noteVoices(*host), expected);
    const auto midi = midiOut(*host);
    ASSERT_GE(midi.size(), 2u);
    EXPECT_EQ(midi[midi.size() - 2], (Midi{700, OFF, 67, 64}));
    EXPECT_EQ(midi.back(), (Midi{700, ON, 72, 100}));
}

// Note-ons leave at strictly increasing clocks; a note-off not after the last note-on trails it
// by Off.Comp; the voice number trails its note-on by Gate.Comp.
TEST_F(PolyglideTest, TimingCompensations) {
    struct Case {
        int gateComp;
        int offComp;
    };
    for (const Case c : {Case{3, 25}, Case{0, 0}, Case{1, 10}, Case{2, 250}}) {
        SCOPED_TRACE(testing::Message() << "gate " << c.gateComp << " off " << c.offComp);
        Settings s;
        s.gateComp = c.gateComp;
        s.offComp = c.offComp;
        auto host = open(s);
        ASSERT_TRUE(host);
        noteOn(*host, 100, 60);
        noteOn(*host, 100, 62);  // same clock: leaves at 101
        noteOff(*host, 100, 60); // not after the last note-on (101): 101 + Off.Comp
        noteOff(*host, 500, 62); // after it: leaves as it came
        noteOn(*host, 600, 64);
        noteOff(*host, 600, 64, 0); // same clock as its note-on: 600 + Off.Comp
        noteOn(*host, 0, 65);       // clock 0 is not after the open's last note-on time 0 ...
        host->run(1000);
        const uint32_t off = static_cast<uint32_t>(c.offComp);
        const std::vector<Midi> expected = {
            {1, ON, 65, 100}, // ... so it leaves at 1
            {100, ON, 60, 100}, {101, ON, 62, 100}, {101 + off, OFF, 60, 0},
            {500, OFF, 62, 0},  {600, ON, 64, 100}, {600 + off, OFF, 64, 0},
        };
        EXPECT_EQ(midiOut(*host), expected);
        const uint32_t g = static_cast<uint32_t>(c.gateComp);
        const std::vector<Status> voices = {{1 + g, 1}, {100 + g, 2}, {101 + g, 3}, {600 + g, 4}};
        EXPECT_EQ(noteVoices(*host), voices);
    }
}

// The tracked note range: a take-over ends only the notes of the voice inside it, so the range
// must follow the held notes exactly.
TEST_F(PolyglideTest, TrackedRangeFollowsReleases) {
    struct Case {
        const char* name;
        int release;                  // 60 or 72, released after 60, 64, 72 were pressed
        std::vector<int> thenPressed; // the last one takes 64's voice over
    };
    const std::vector<Case> cases = {
        // Lowest moves up to 64; new notes above it must not hide 64 from the scan.
        {"60 released: lowest becomes 64", 60, {73, 74}},
        // Highest moves down to 64; new notes below it.
        {"72 released: highest becomes 64", 72, {50, 51, 52}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.maxPolyphony = 3;
        s.polyphonyActive = 1;
        auto host = open(s);
        ASSERT_TRUE(host);
        noteOn(*host, 100, 60); // voice 1
        noteOn(*host, 110, 64); // 2
        noteOn(*host, 120, 72); // 3
        noteOff(*host, 200, c.release);
        uint64_t at = 300;
        for (int note : c.thenPressed) {
            noteOn(*host, at, note);
            at += 100;
        }
        host->run(at + 100);
        const auto midi = midiOut(*host);
        const uint32_t last = static_cast<uint32_t>(at - 100);
        ASSERT_GE(midi.size(), 2u);
        EXPECT_EQ(midi[midi.size() - 2], (Midi{last, OFF, 64, 64}));
        EXPECT_EQ(voiceStatuses(*host).back(), (Status{last + 3, 2}));
    }
}

// Controllers 120 and 123 on the selected channel clear the tracking without note-offs.
TEST_F(PolyglideTest, AllNotesOffControllerForgetsEveryVoiceSilently) {
    for (int controller : {120, 123}) {
        SCOPED_TRACE(controller);
        Settings s;
        s.maxPolyphony = 2;
        s.polyphonyActive = 1;
        auto host = open(s);
        ASSERT_TRUE(host);
        noteOn(*host, 100, 60); // voice 1
        noteOn(*host, 200, 62); // voice 2, pointer 2
        message(*host, 300, 0xB0, controller, 0);
        noteOn(*host, 400, 64);  // pointer wraps to 1, free now: nothing to end
        noteOff(*host, 500, 60); // holds no voice any more: dropped
        host->run(600);
        EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{100, ON, 60, 100},
                                                     {200, ON, 62, 100},
                                                     {300, 0xB0, controller, 0},
                                                     {400, ON, 64, 100}}));
    }
}

// A key pressed again while it still holds a voice takes a new one; the old voice stays busy
// until a reset.
TEST_F(PolyglideTest, RepeatedKeyTakesANewVoiceAndTheOldOneStaysBusy) {
    Settings s;
    s.maxPolyphony = 3;
    auto host = open(s);
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60);  // 1
    noteOn(*host, 200, 60);  // 2
    noteOff(*host, 300, 60); // frees 2 only
    noteOn(*host, 400, 61);  // pointer 3: free
    noteOn(*host, 500, 62);  // pointer wraps to 1: still busy; lowest free is 2
    host->run(600);
    EXPECT_EQ(valuesOf(noteVoices(*host)), (std::vector<double>{1, 2, 3, 2}));
}

} // namespace
} // namespace polyglidetest
