// One MIDI channel as the host's voice hears it: every controller, the pitch wheel and its range
// (registered parameter 0), the channel's fine and coarse tuning (registered parameters 1 and 2),
// channel and key pressure, the hold pedal. Data entry acts on the registered parameter selected
// last; a non-registered one (CC99/98) takes the selection, and its data entry changes nothing.
// What they do to a sounding note is the modulators' business (Modulators.h): the channel hands
// them its values (inputsFor) and tells the voice bank which of them a message moved, so that the
// voices whose modulators read it follow. The rules, with their reasons: docs/general-midi.md, "The
// channel".
//
// Without generalMidi the pitch wheel and the pressures are ignored (the bank gives such a channel
// no default modulators either); the hold pedal, the registered parameters and the notes-off
// controllers still act.
#pragma once

#include "host/voice/Modulators.h"

#include <array>
#include <cstdint>

namespace plughost::voice {

class ChannelState {
public:
    // What a message asks of the channel's sounding voices, as bits; the bank follows them in
    // this order.
    enum Follow : uint32_t {
        FOLLOW_NOTHING = 0,
        FOLLOW_HOLD_RELEASED = 1u << 0, // the pedal is up: release the notes it kept
        FOLLOW_SOURCE = 1u << 1,        // a modulator source moved: changed() says which
        FOLLOW_ALL_SOURCES = 1u << 2,   // many did (reset all controllers)
        FOLLOW_NOTES_OFF = 1u << 3,     // all notes off, all sound off: release every held note
    };
    // The source a message moved: a controller (number) or a general source (ModulatorSet's
    // numbering: 13 channel pressure, 10 key pressure, 14 wheel, 16 wheel sensitivity).
    struct Source {
        bool controller = false;
        int32_t index = 0;
        int32_t key = -1; // key pressure: the key it is for
    };

    explicit ChannelState(bool generalMidi = false);

    // A controller change (number and value 0..127); returns the Follow bits.
    uint32_t controller(int32_t number, int32_t value);
    // A pitch wheel position 0..16383 (8192 centred); returns the Follow bits.
    uint32_t pitchWheel(int32_t position);
    uint32_t channelPressure(int32_t value);
    uint32_t keyPressure(int32_t key, int32_t value);
    const Source& changed() const { return changed_; }
    // A system reset (GM, GM2, GS or XG on): the channel as at power-up, every controller, the
    // wheel's range and the tuning included; returns the Follow bits.
    uint32_t reset();
    // What registered parameters 1 and 2 add to every note's pitch, in cents.
    double tuningCents() const { return tuningCents_; }

    bool generalMidi() const { return generalMidi_; }
    bool holdPedal() const { return controllers_[64] >= 64; }
    // What a note's modulators read: its key and velocity and the channel's values now.
    ModulatorInputs inputsFor(int32_t key, int32_t velocity) const;
    // The pitch input for a key: 0.1 per octave, note 69 at 0.5 (the wheel's bend is a
    // modulator's).
    static double pitchOf(double key) { return 0.5 + (key - 69.0) / 120.0; }

private:
    // CC6 and CC38; true when they moved the wheel's range or the tuning.
    bool dataEntry(int32_t number, int32_t value);
    void resetAllControllers();
    void updateTuning();

    // Which parameter data entry goes to: a registered one (CC101/100), none, or a non-registered
    // one (CC99/98), whose data the host reads and drops.
    enum class Selected : uint8_t { None, Registered, NonRegistered };

    bool generalMidi_;
    std::array<uint8_t, 128> controllers_{};
    std::array<uint8_t, 128> keyPressure_{};
    int32_t channelPressure_ = 0;
    int32_t wheel_ = 8192;      // pitch wheel, 0..16383, 8192 centred
    int32_t bendSemitones_ = 2; // the wheel's range (registered parameter 0):
    int32_t bendCents_ = 0;     // semitones and cents
    Selected selected_ = Selected::None;
    int32_t fineTuning_ = 8192; // registered parameter 1: 14 bits, 8192 = 0, +-100 cents
    int32_t coarseTuning_ = 64; // registered parameter 2: 64 = 0, +-64 semitones
    double tuningCents_ = 0.0;
    Source changed_;
};

} // namespace plughost::voice
