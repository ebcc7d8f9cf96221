// One MIDI channel as the host's voice hears it: the controllers, the pitch wheel and its range,
// the hold pedal, and every rule that turns them into what a voice plays (the gain curve, the
// pitch bend, the vibrato the modulation wheel adds, the pan shift, reset all controllers). The
// voice bank hands it each channel message and makes its sounding voices follow what the message
// changed. The rules, with their reasons: docs/general-midi.md, "The channel".
//
// Without generalMidi the channel keeps the host's plain voice: a gain of 1, no pitch wheel, no
// pan; the hold pedal, the modulation wheel, the registered parameters and the notes-off
// controllers still act.
#pragma once

#include <cstdint>

namespace plughost::voice {

class ChannelState {
public:
    // What a message asks of the channel's sounding voices, as bits; the bank follows them in
    // this order.
    enum Follow : uint32_t {
        FOLLOW_NOTHING = 0,
        FOLLOW_HOLD_RELEASED = 1u << 0, // the pedal is up: release the notes it kept
        FOLLOW_PITCH = 1u << 1,         // the wheel moved: every voice's pitch moves
        FOLLOW_VIBRATO = 1u << 2,       // the modulation wheel moved: the vibrato depth changed
        FOLLOW_PAN = 1u << 3,           // the pan moved
        FOLLOW_NOTES_OFF = 1u << 4,     // all notes off, all sound off: release every held note
    };

    explicit ChannelState(bool generalMidi = false);

    // A controller change (number and value 0..127); returns the Follow bits.
    uint32_t controller(int32_t number, int32_t value);
    // A pitch wheel position 0..16383 (8192 centred); returns the Follow bits.
    uint32_t pitchWheel(int32_t position);

    bool generalMidi() const { return generalMidi_; }
    bool holdPedal() const { return pedal_; }
    // The gain of channel volume (CC7) and expression (CC11), each along the concave curve: 1
    // without generalMidi.
    float gain() const { return gain_; }
    // The gain of a note-on's velocity along the same curve; 1 without generalMidi.
    float velocityGain(int32_t velocity) const;
    // The pitch input for a key: 0.1 per octave, note 69 at 0.5, bent by the wheel over its range.
    double pitchOf(int32_t key) const;
    // The vibrato depth the modulation wheel adds, in cents.
    double vibratoExtraCents() const;
    // How far the channel's pan moves a mono layer's pan, in 0.1 % units (-500 .. 500 is left to
    // right).
    double panShift() const;

    // The gain curve: the attenuation of the SoundFont 2.04 default modulators for a 7-bit value.
    static float concaveGain(int32_t value);

private:
    void dataEntry(int32_t number, int32_t value); // CC6 and CC38
    void resetAllControllers(uint32_t& follow);
    void updateGain();

    bool generalMidi_;
    bool pedal_ = false;
    int32_t wheel_ = 8192;        // pitch wheel, 0..16383, 8192 centred
    int32_t parameterMsb_ = 127;  // CC101: the registered parameter data entry goes to
    int32_t parameterLsb_ = 127;  // CC100 (127, 127: none)
    int32_t bendSemitones_ = 2;   // the wheel's range (registered parameter 0):
    int32_t bendCents_ = 0;       // semitones and cents
    int32_t volume_ = 100;        // CC7
    int32_t expression_ = 127;    // CC11
    int32_t pan_ = 64;            // CC10
    int32_t modulationWheel_ = 0; // CC1
    float gain_ = 1.0f;           // of volume and expression
};

} // namespace plughost::voice
