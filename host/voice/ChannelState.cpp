/*
 * Keeps one channel's controllers, pressures, wheel, bend range and tuning, and turns each message
 * into Follow bits for the caller. When a call returns FOLLOW_SOURCE, it has already left the
 * moved source in changed_, so changed() is read after the call that set it. Which parameter
 * number data entry goes to is tracked in selected_. Data entry changes the wheel's range or the
 * tuning only while a registered parameter with its high byte 0 is selected. The pitch wheel and
 * both pressures are dropped unless the channel was built with generalMidi.
 */
#include "host/voice/ChannelState.h"

#include "host/midi/MidiMessage.h"

#include <algorithm>

namespace plughost::voice {

using namespace midi;

namespace {

// The general sources a channel message moves (ModulatorSet's numbering).
constexpr int32_t kKeyPressure = 10;
constexpr int32_t kChannelPressure = 13;
constexpr int32_t kWheel = 14;
constexpr int32_t kWheelSensitivity = 16;

constexpr int32_t kNrpnFine = 98;
constexpr int32_t kNrpn = 99;
// Both bytes of a parameter number must be 127 to count as a deselection; 127 in only one of them
// still selects.
constexpr int32_t kNoParameter = 127; // 127/127: the null parameter, nothing selected

} // namespace

// controllers_ starts all zero from its initializer; every other field takes the header's
// defaults.
ChannelState::ChannelState(bool generalMidi) : generalMidi_(generalMidi) {
    // Every controller at 0 but these: volume 100, pan and balance centred, expression full, the
    // registered and non-registered parameter numbers at "none".
    controllers_[CC_VOLUME] = 100;
    controllers_[CC_PAN] = 64;
    controllers_[8] = 64; // balance
    controllers_[CC_EXPRESSION] = 127;
    controllers_[CC_PARAMETER] = controllers_[CC_PARAMETER_FINE] = 127;
    controllers_[98] = controllers_[99] = 127;
}

// A key outside 0..127 reads key pressure 0. The wheel's range is folded into one number of
// semitones: 2 semitones and 50 cents give 2.5.
ModulatorInputs ChannelState::inputsFor(int32_t key, int32_t velocity) const {
    ModulatorInputs in;
    in.key = key;
    in.velocity = velocity;
    in.controllers = controllers_;
    in.polyPressure = key >= 0 && key < 128 ? keyPressure_[static_cast<size_t>(key)] : 0;
    in.channelPressure = channelPressure_;
    in.pitchWheel = wheel_;
    in.wheelSensitivity = bendSemitones_ + bendCents_ / 100.0;
    return in;
}

// Only a registered parameter whose high byte is 0 is served; anything else returns false, so the
// caller reports nothing.
bool ChannelState::dataEntry(int32_t number, int32_t value) {
    if (selected_ != Selected::Registered || controllers_[CC_PARAMETER] != 0) {
        return false;
    }
    const bool coarse = number == CC_DATA_ENTRY;
    switch (controllers_[CC_PARAMETER_FINE]) {
    case 0: // the pitch wheel's range: semitones, cents
        (coarse ? bendSemitones_ : bendCents_) = value;
        changed_ = Source{false, kWheelSensitivity};
        return true;
    case 1: // fine tuning: the high 7 bits, the low 7 bits
        // The coarse byte replaces the top 7 bits and the fine byte the low 7. From 8192, a coarse
        // 65 gives 65<<7 = 8320, which is 100 * 128 / 8192 = 1.5625 cents.
        fineTuning_ =
            coarse ? (value << 7 | (fineTuning_ & 0x7F)) : ((fineTuning_ & ~0x7F) | value);
        break;
    case 2: // coarse tuning: semitones; its fine byte means nothing
        if (!coarse) {
            return false;
        }
        coarseTuning_ = value;
        break;
    default:
        return false;
    }
    updateTuning();
    return true;
}

void ChannelState::updateTuning() {
    // Coarse 66 with fine 8192 gives +200 cents; fine 16383 with coarse 64 gives 100 * 8191 /
    // 8192, just under +100.
    tuningCents_ = 100.0 * (coarseTuning_ - 64) + 100.0 * (fineTuning_ - 8192) / 8192.0;
}

// Rebuilding through the constructor keeps only generalMidi_. Since the pedal may have been down
// and any value may have moved, both bits are returned.
uint32_t ChannelState::reset() {
    *this = ChannelState(generalMidi_);
    return FOLLOW_HOLD_RELEASED | FOLLOW_ALL_SOURCES;
}

// Clearing the selection means later data entry does nothing until a new parameter number arrives.
// changed_ is left as it was: the caller gets FOLLOW_ALL_SOURCES instead.
void ChannelState::resetAllControllers() {
    // The wheel centred, pressures at 0, expression restored, the hold pedal lifted, the
    // modulation wheel at 0; the volume, the pan and the wheel's range stay.
    controllers_[CC_EXPRESSION] = 127;
    controllers_[CC_PARAMETER] = controllers_[CC_PARAMETER_FINE] = 127;
    controllers_[kNrpn] = controllers_[kNrpnFine] = 127;
    selected_ = Selected::None;
    controllers_[CC_MODULATION_WHEEL] = 0;
    controllers_[CC_HOLD_PEDAL] = 0;
    wheel_ = 8192;
    channelPressure_ = 0;
    keyPressure_ = {};
}

// Numbers outside 0..127 are ignored. Every number except the notes-off pair and
// reset-all-controllers ends with its value stored in controllers_.
uint32_t ChannelState::controller(int32_t number, int32_t value) {
    if (number < 0 || number > 127) {
        return FOLLOW_NOTHING;
    }
    switch (number) {
    case CC_DATA_ENTRY:
    case CC_DATA_ENTRY_FINE: {
        // The range and tuning are taken before the call, so comparing them afterwards picks the
        // Follow bit.
        const int32_t bend = bendSemitones_ * 100 + bendCents_;
        const double tuning = tuningCents_;
        const bool moved = dataEntry(number, value);
        // The raw byte is stored even when dataEntry rejected it.
        controllers_[static_cast<size_t>(number)] = static_cast<uint8_t>(value);
        if (!moved) {
            return FOLLOW_NOTHING;
        }
        if (tuningCents_ != tuning) {
            return FOLLOW_ALL_SOURCES; // every note's pitch
        }
        // Rewriting the value already there, such as CC6 = 2 when the range is 2 semitones,
        // returns FOLLOW_NOTHING.
        return bendSemitones_ * 100 + bendCents_ != bend ? FOLLOW_SOURCE : FOLLOW_NOTHING;
    }
    case CC_PARAMETER:
    case CC_PARAMETER_FINE:
    case kNrpn:
    case kNrpnFine: {
        // Stored first, so the null test below sees the new byte.
        controllers_[static_cast<size_t>(number)] = static_cast<uint8_t>(value);
        const bool registered = number == CC_PARAMETER || number == CC_PARAMETER_FINE;
        const int32_t high = registered ? CC_PARAMETER : kNrpn;
        const int32_t low = registered ? CC_PARAMETER_FINE : kNrpnFine;
        const bool null = controllers_[static_cast<size_t>(high)] == kNoParameter &&
                          controllers_[static_cast<size_t>(low)] == kNoParameter;
        if (!null) {
            selected_ = registered ? Selected::Registered : Selected::NonRegistered;
        } else if (selected_ == (registered ? Selected::Registered : Selected::NonRegistered)) {
            selected_ = Selected::None;
        }
        changed_ = Source{true, number};
        return FOLLOW_SOURCE;
    }
    case CC_RESET_ALL_CONTROLLERS:
        resetAllControllers();
        return FOLLOW_HOLD_RELEASED | FOLLOW_ALL_SOURCES;
    case CC_ALL_NOTES_OFF:
    case CC_ALL_SOUND_OFF:
        return FOLLOW_NOTES_OFF;
    case CC_HOLD_PEDAL: {
        const bool wasDown = holdPedal();
        controllers_[CC_HOLD_PEDAL] = static_cast<uint8_t>(value);
        changed_ = Source{true, number};
        // Release is reported only on a crossing from down to up: 127 then 0 does, 127 then 100
        // does not.
        return wasDown && !holdPedal() ? FOLLOW_SOURCE | FOLLOW_HOLD_RELEASED : FOLLOW_SOURCE;
    }
    default:
        break;
    }
    controllers_[static_cast<size_t>(number)] = static_cast<uint8_t>(value);
    changed_ = Source{true, number};
    return FOLLOW_SOURCE;
}

uint32_t ChannelState::pitchWheel(int32_t position) {
    if (!generalMidi_) {
        return FOLLOW_NOTHING;
    }
    wheel_ = position;
    changed_ = Source{false, kWheel};
    return FOLLOW_SOURCE;
}

uint32_t ChannelState::channelPressure(int32_t value) {
    if (!generalMidi_) {
        return FOLLOW_NOTHING;
    }
    channelPressure_ = value;
    changed_ = Source{false, kChannelPressure};
    return FOLLOW_SOURCE;
}

uint32_t ChannelState::keyPressure(int32_t key, int32_t value) {
    if (!generalMidi_ || key < 0 || key > 127) {
        return FOLLOW_NOTHING;
    }
    keyPressure_[static_cast<size_t>(key)] = static_cast<uint8_t>(value);
    // The key travels with the source, so the caller can tell which key's pressure moved.
    changed_ = Source{false, kKeyPressure, key};
    return FOLLOW_SOURCE;
}

} // namespace plughost::voice
