// A Channel value outside its list (the host's list gives 0-15) still lets the messages the
// module makes itself go out as what they are: the All Notes Off of a transpose change stays a
// controller and a generated note-off stays a note-off, on the channel of the value's low four
// bits. (Found by the polyphony fuzz target: channel -10281 turned All Notes Off into a note-off.)
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

TEST_F(PolyglideTest, AllNotesOffStaysAControllerForAnyChannelValue) {
    for (int channel : {-10281, 16, 20, 0x7FFF}) {
        SCOPED_TRACE(channel);
        Settings s;
        s.channel = channel;
        auto host = open(s);
        host->setInput(PIN_TRANSPOSE, 5, 10);
        host->run(64);
        EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{10, 0xB0 | (channel & 0x0F), 123, 0}}));
    }
}

TEST_F(PolyglideTest, GeneratedNoteOffStaysANoteOffForAnyChannelValue) {
    // Key 60 held on channel index 4, then Channel becomes 20 (low bits 4) and Max Polyphony
    // changes: the module ends the held note itself.
    Settings s;
    s.channel = 4;
    s.polyphonyActive = 1;
    auto host = open(s);
    noteOn(*host, 5, 60, 100, 4);
    host->setInput(PIN_CHANNEL, 20, 20);
    host->setInput(PIN_MAX_POLYPHONY, 4, 30);
    host->run(64);
    EXPECT_EQ(midiOut(*host), (std::vector<Midi>{{5, 0x94, 60, 100}, {30, 0x84, 60, 64}}));
}

} // namespace
} // namespace polyglidetest
