// One MIDI channel message as the host passes it around: a status byte and two data bytes, packed
// into one word (status | data1 << 8 | data2 << 16), the form the older interface's MIDI pins and
// the patch carry. Every place in the host that looks inside a message reads it through this type.
// One system message travels so too: System Reset (status 0xFF, as MIDI sends it on the wire),
// which the render gives every channel's voice bank when the song resets the synthesizer (a GM,
// GM2, GS or XG system exclusive message).
//
//     const MidiMessage m(event.message);
//     if (m.isNoteOn()) { play(m.key(), m.velocity()); }
#pragma once

#include <cstdint>

namespace plughost::midi {

// The high nibble of a channel message's status byte.
enum class MessageType : uint8_t {
    NoteOff = 0x80,
    NoteOn = 0x90,
    PolyPressure = 0xA0,
    Controller = 0xB0,
    ProgramChange = 0xC0,
    ChannelPressure = 0xD0,
    PitchWheel = 0xE0,
    System = 0xF0,
};

// Controller numbers the host acts on.
enum Controller : int32_t {
    CC_BANK_SELECT = 0,
    CC_MODULATION_WHEEL = 1,
    CC_DATA_ENTRY = 6,
    CC_VOLUME = 7,
    CC_PAN = 10,
    CC_EXPRESSION = 11,
    CC_DATA_ENTRY_FINE = 38,
    CC_HOLD_PEDAL = 64,
    CC_PARAMETER_FINE = 100, // registered parameter number, low 7 bits
    CC_PARAMETER = 101,      // registered parameter number, high 7 bits
    CC_ALL_SOUND_OFF = 120,
    CC_RESET_ALL_CONTROLLERS = 121,
    CC_ALL_NOTES_OFF = 123,
};

class MidiMessage {
public:
    constexpr MidiMessage() = default;
    constexpr explicit MidiMessage(uint32_t packed) : packed_(packed) {}
    // channel 0..15; data bytes are kept to 7 bits.
    static constexpr MidiMessage make(MessageType type, int32_t channel, int32_t data1,
                                      int32_t data2 = 0) {
        return MidiMessage(static_cast<uint32_t>(type) | (static_cast<uint32_t>(channel) & 0x0Fu) |
                           (static_cast<uint32_t>(data1) & 0x7Fu) << 8 |
                           (static_cast<uint32_t>(data2) & 0x7Fu) << 16);
    }

    constexpr uint32_t packed() const { return packed_; }
    constexpr uint8_t status() const { return static_cast<uint8_t>(packed_ & 0xFF); }
    constexpr MessageType type() const { return static_cast<MessageType>(packed_ & 0xF0); }
    constexpr int32_t channel() const { return static_cast<int32_t>(packed_ & 0x0F); } // 0..15
    constexpr int32_t data1() const { return static_cast<int32_t>((packed_ >> 8) & 0x7F); }
    constexpr int32_t data2() const { return static_cast<int32_t>((packed_ >> 16) & 0x7F); }

    // A note-on with velocity 0 is a note-off, as MIDI has it.
    constexpr bool isNoteOn() const { return type() == MessageType::NoteOn && data2() != 0; }
    constexpr bool isNoteOff() const {
        return type() == MessageType::NoteOff || (type() == MessageType::NoteOn && data2() == 0);
    }
    static constexpr MidiMessage systemReset() { return MidiMessage(0xFF); }
    constexpr bool isSystemReset() const { return status() == 0xFF; }
    constexpr bool isController(int32_t number) const {
        return type() == MessageType::Controller && data1() == number;
    }

    // The data bytes under their meanings.
    constexpr int32_t key() const { return data1(); }
    constexpr int32_t velocity() const { return data2(); }
    constexpr int32_t controller() const { return data1(); }
    constexpr int32_t value() const { return data2(); }
    constexpr int32_t program() const { return data1(); }
    // The pitch wheel's 14-bit position, 0..16383, 8192 centred.
    constexpr int32_t wheel() const { return data1() | data2() << 7; }

private:
    uint32_t packed_ = 0;
};

} // namespace plughost::midi
