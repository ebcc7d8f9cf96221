// What the module does when a host breaks its side of the contract: values outside a pin's list,
// fewer pins than described. It reports, keeps its tables intact and never crashes.
#include "host/older/FailedCheckCapture.h"
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

// Voice numbers index 128-entry tables: a Max Polyphony above 127 (outside the list 1..32) must
// not give out voice 128 or beyond; one of 0 or below gives voice 1 to every note.
TEST_F(PolyglideTest, MaxPolyphonyOutsideItsListStaysWithinTheVoiceTables) {
    // Keys 0..127 pressed in turn 10 samples apart from clock 100, then key 127 once more.
    struct Case {
        int maxPolyphony;
        bool allVoices;             // 127 voices in use (else voice 1 only)
        std::vector<Midi> lastFour; // the last four messages out
    };
    const std::vector<Case> cases = {
        // 127 voices: the 128th note takes voice 1 over from key 0, the 129th voice 2 from key 1.
        {300,
         true,
         {{1370, 0x80, 0, 64},
          {1370, 0x90, 127, 100},
          {1380, 0x80, 1, 64},
          {1380, 0x90, 127, 100}}},
        {127,
         true,
         {{1370, 0x80, 0, 64},
          {1370, 0x90, 127, 100},
          {1380, 0x80, 1, 64},
          {1380, 0x90, 127, 100}}},
        // One voice: every note ends the one before.
        {0,
         false,
         {{1370, 0x80, 126, 64},
          {1370, 0x90, 127, 100},
          {1380, 0x80, 127, 64},
          {1380, 0x90, 127, 100}}},
        {-5,
         false,
         {{1370, 0x80, 126, 64},
          {1370, 0x90, 127, 100},
          {1380, 0x80, 127, 64},
          {1380, 0x90, 127, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxPolyphony);
        Settings s;
        s.maxPolyphony = c.maxPolyphony;
        s.polyphonyActive = 1;
        auto host = open(s);
        ASSERT_TRUE(host);
        for (int key = 0; key < 128; ++key) {
            noteOn(*host, 100 + 10 * static_cast<uint64_t>(key), key);
        }
        noteOn(*host, 100 + 10 * 128, 127);
        host->run(100 + 10 * 130);
        const auto voices = noteVoices(*host);
        ASSERT_EQ(voices.size(), 129u);
        for (size_t i = 0; i < voices.size(); ++i) {
            const double expected = !c.allVoices ? 1.0
                                    : i < 127    ? static_cast<double>(i + 1)
                                                 : static_cast<double>(i - 126);
            ASSERT_EQ(voices[i].value, expected) << "note-on " << i;
        }
        const auto midi = midiOut(*host);
        ASSERT_GE(midi.size(), 4u);
        EXPECT_EQ(std::vector<Midi>(midi.end() - 4, midi.end()), c.lastFour);
    }
}

// A host that reports fewer pins than the module describes: the module's pin requests fail as
// reported checks; notes still pass through its tables without a crash and nothing is sent on
// pins that do not exist.
TEST_F(PolyglideTest, FewerPinsThanDescribedAreReportedNotFatal) {
    for (int pins : {0, 3, 9}) {
        SCOPED_TRACE(pins);
        plughost::older::FailedCheckCapture capture;
        OlderHostOptions options;
        options.reportedPinCount = pins;
        std::string error;
        auto host = OlderModuleHost::create(plugin(), options, error);
        ASSERT_TRUE(host) << error;
        host->open();
        if (pins > PIN_MIDI_IN) {
            noteOn(*host, 100, 60);
            noteOff(*host, 200, 60);
        }
        host->run(300);
        if (pins <= PIN_MIDI_NOTES) {
            EXPECT_TRUE(host->midiOut().empty());
        }
        EXPECT_TRUE(host->statusCalls(PIN_GLIDE_RESET).empty());
        EXPECT_TRUE(host->statusCalls(PIN_NEW_NOTE_MODFX).empty());
        EXPECT_FALSE(capture.checks().empty());
        host.reset();
    }
}

} // namespace
} // namespace polyglidetest
