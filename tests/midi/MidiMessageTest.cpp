// The host's MIDI message: the packed form the older interface and the patch carry, read back into
// its parts, with MIDI's rule that a note-on of velocity 0 ends the note.
#include "host/midi/MidiMessage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using plughost::midi::MessageType;
using plughost::midi::MidiMessage;

TEST(MidiMessage, ReadsTheBytesOfAPackedMessageAndTellsNoteOnsFromNoteOffs) {
    const struct {
        uint32_t packed;
        MessageType type;
        int32_t channel, data1, data2;
        bool noteOn, noteOff;
    } cases[] = {
        {0x00644593, MessageType::NoteOn, 3, 0x45, 0x64, true, false},
        {0x0000459F, MessageType::NoteOn, 15, 0x45, 0, false, true}, // velocity 0: a note-off
        {0x00404580, MessageType::NoteOff, 0, 0x45, 0x40, false, true},
        {0x007F07B9, MessageType::Controller, 9, 7, 127, false, false},
        {0x000005C1, MessageType::ProgramChange, 1, 5, 0, false, false},
        // Bits above each data byte's seven are not data.
        {0xFFFFFF90, MessageType::NoteOn, 0, 0x7F, 0x7F, true, false},
    };
    for (const auto& c : cases) {
        const MidiMessage m(c.packed);
        EXPECT_EQ(m.type(), c.type) << std::hex << c.packed;
        EXPECT_EQ(m.channel(), c.channel) << std::hex << c.packed;
        EXPECT_EQ(m.data1(), c.data1) << std::hex << c.packed;
        EXPECT_EQ(m.data2(), c.data2) << std::hex << c.packed;
        EXPECT_EQ(m.isNoteOn(), c.noteOn) << std::hex << c.packed;
        EXPECT_EQ(m.isNoteOff(), c.noteOff) << std::hex << c.packed;
    }
}

TEST(MidiMessage, MakesThePackedFormAndReadsTheWheelAsFourteenBits) {
    EXPECT_EQ(MidiMessage::make(MessageType::NoteOn, 9, 42, 70).packed(), 0x00462A99u);
    EXPECT_EQ(MidiMessage::make(MessageType::Controller, 16 + 2, 200, 64).packed(), 0x004048B2u);
    EXPECT_TRUE(MidiMessage::make(MessageType::Controller, 0, 64, 127).isController(64));
    EXPECT_FALSE(MidiMessage::make(MessageType::NoteOn, 0, 64, 127).isController(64));
    EXPECT_EQ(MidiMessage(0x004000E0).wheel(), 8192);
    EXPECT_EQ(MidiMessage(0x007F7FE0).wheel(), 16383);
    EXPECT_EQ(MidiMessage(0x00007FE0).wheel(), 127);
}

} // namespace
