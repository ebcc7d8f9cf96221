// Switching polyphony and mono mode, and changing Max Polyphony while notes are held.
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

// Mono On reports voice 0; Mono Off again (with Polyphony Active ON) ends every tracked note.
TEST_F(PolyglideTest, MonoModeOnAndOff) {
    Settings s;
    s.polyphonyActive = 1;
    auto host = open(s);
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60); // voice 1
    noteOn(*host, 200, 62); // voice 2
    host->setInput(PIN_MONO_MODE, 1, 300);
    host->setInput(PIN_MONO_MODE, 0, 400);
    noteOff(*host, 500, 60); // ended by the switch: dropped
    noteOn(*host, 600, 64);  // the switch cleared the voices and the pointer stayed: voice 3
    host->run(700);
    EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{100, 0x90, 60, 100},
                                                 {200, 0x90, 62, 100},
                                                 {400, 0x80, 60, 64},
                                                 {400, 0x80, 62, 64},
                                                 {600, 0x90, 64, 100}}));
    EXPECT_EQ(noteVoices(*host), (std::vector<Status>{{103, 1}, {203, 2}, {300, 0}, {603, 3}}));
}

// Polyphony Active switched on after notes were given voices with it off: the switch ends them.
TEST_F(PolyglideTest, PolyphonySwitchedOnEndsNotesGivenVoicesBefore) {
    auto host = open(); // Polyphony Active OFF
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60);
    noteOn(*host, 200, 62);
    host->setInput(PIN_POLYPHONY_ACTIVE, 1, 300);
    host->setInput(PIN_POLYPHONY_ACTIVE, 1, 350); // already on: nothing more
    noteOn(*host, 400, 64);
    host->run(500);
    EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{100, 0x90, 60, 100},
                                                 {200, 0x90, 62, 100},
                                                 {300, 0x80, 60, 64},
                                                 {300, 0x80, 62, 64},
                                                 {400, 0x90, 64, 100}}));
}

// A new Max Polyphony ends every tracked note at once (only while polyphony is on); the same
// value again does nothing.
TEST_F(PolyglideTest, MaxPolyphonyChangeEndsTrackedNotes) {
    struct Case {
        const char* name;
        int polyphonyActive;
        std::vector<int> reported; // Max Polyphony values reported at 300, 310, ...
        int noteOffs;              // note-offs the reports send in all
    };
    const std::vector<Case> cases = {
        {"new value", 1, {4}, 2},
        {"same value as at open", 1, {8}, 0},
        {"two changes, the second with nothing tracked", 1, {4, 6}, 2},
        {"polyphony off", 0, {4}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.polyphonyActive = c.polyphonyActive;
        auto host = open(s);
        ASSERT_TRUE(host);
        // The first report of Max Polyphony at open came before polyphony was on, so the value
        // 8 has not been applied yet: a report of 8 now counts as a change.
        host->setInput(PIN_MAX_POLYPHONY, 8, 50);
        noteOn(*host, 100, 60);
        noteOn(*host, 200, 62);
        uint64_t at = 300;
        for (int value : c.reported) {
            host->setInput(PIN_MAX_POLYPHONY, value, at);
            at += 10;
        }
        host->run(500);
        int offs = 0;
        for (const auto& m : midiOut(*host)) {
            if (m.status == 0x80) {
                EXPECT_EQ(m.clock, 300u);
                EXPECT_EQ(m.data2, 64);
                ++offs;
            }
        }
        EXPECT_EQ(offs, c.noteOffs);
    }
}

// The Glide Mode report carries the Max Polyphony rule too.
TEST_F(PolyglideTest, GlideModeReportAppliesMaxPolyphony) {
    Settings s;
    s.polyphonyActive = 1;
    auto host = open(s); // Max Polyphony 8 reported before polyphony was on: not applied
    ASSERT_TRUE(host);
    noteOn(*host, 100, 60);
    host->setInput(PIN_GLIDE_MODE, 1, 200);
    host->run(300);
    EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{100, 0x90, 60, 100}, {200, 0x80, 60, 64}}));
}

} // namespace
} // namespace polyglidetest
