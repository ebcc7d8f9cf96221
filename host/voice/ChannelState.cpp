#include "host/voice/ChannelState.h"

#include "host/midi/MidiMessage.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

using namespace midi;

ChannelState::ChannelState(bool generalMidi) : generalMidi_(generalMidi) {
    updateGain();
}

float ChannelState::concaveGain(int32_t value) {
    // The negative concave curve over 960 cB is -400 log10(value / 127) cB, at most 960; as an
    // amplitude, (value / 127)^2 down to -96 dB.
    const double ratio = static_cast<double>(value) / 127.0;
    return static_cast<float>(std::max(ratio * ratio, std::pow(10.0, -960.0 / 200.0)));
}

void ChannelState::updateGain() {
    gain_ = generalMidi_ ? concaveGain(volume_) * concaveGain(expression_) : 1.0f;
}

float ChannelState::velocityGain(int32_t velocity) const {
    return generalMidi_ ? concaveGain(velocity) : 1.0f;
}

double ChannelState::pitchOf(int32_t key) const {
    const double bend = generalMidi_
                            ? (wheel_ - 8192) / 8192.0 * (bendSemitones_ + bendCents_ / 100.0)
                            : 0.0; // semitones
    return 0.5 + (key - 69 + bend) / 120.0;
}

double ChannelState::vibratoExtraCents() const {
    // The default modulator of the modulation wheel: up to 50 cents of vibrato depth.
    return 50.0 * modulationWheel_ / 128.0;
}

double ChannelState::panShift() const {
    // The default modulator of CC10 moves a mono layer's pan by up to half the width each way
    // (bipolar, 500 units of 0.1 %), so that 0 and 127 reach the sides as General MIDI has it.
    return (pan_ - 64) / 64.0 * 500.0;
}

uint32_t ChannelState::pitchWheel(int32_t position) {
    if (!generalMidi_) {
        return FOLLOW_NOTHING;
    }
    wheel_ = position;
    return FOLLOW_PITCH;
}

void ChannelState::dataEntry(int32_t number, int32_t value) {
    // Registered parameter 0 alone: the pitch wheel's range.
    if (parameterMsb_ == 0 && parameterLsb_ == 0) {
        (number == CC_DATA_ENTRY ? bendSemitones_ : bendCents_) = value;
    }
}

void ChannelState::resetAllControllers(uint32_t& follow) {
    // The wheel centred, expression restored, the hold pedal lifted, the modulation wheel at 0;
    // the volume, the pan and the wheel's range stay.
    expression_ = 127;
    parameterMsb_ = parameterLsb_ = 127;
    modulationWheel_ = 0;
    pedal_ = false;
    follow |= FOLLOW_HOLD_RELEASED;
    if (wheel_ != 8192) {
        wheel_ = 8192;
        if (generalMidi_) {
            follow |= FOLLOW_PITCH;
        }
    }
}

uint32_t ChannelState::controller(int32_t number, int32_t value) {
    uint32_t follow = FOLLOW_NOTHING;
    switch (number) {
    case CC_PARAMETER:
        parameterMsb_ = value;
        break;
    case CC_PARAMETER_FINE:
        parameterLsb_ = value;
        break;
    case CC_DATA_ENTRY:
    case CC_DATA_ENTRY_FINE:
        dataEntry(number, value);
        break;
    case CC_VOLUME:
        // Sounding voices follow from this sample on (the bank reads the gain as it renders).
        volume_ = value;
        updateGain();
        break;
    case CC_EXPRESSION:
        expression_ = value;
        updateGain();
        break;
    case CC_RESET_ALL_CONTROLLERS:
        resetAllControllers(follow);
        updateGain();
        break;
    case CC_HOLD_PEDAL:
        pedal_ = value >= 64;
        follow = pedal_ ? FOLLOW_NOTHING : FOLLOW_HOLD_RELEASED;
        break;
    case CC_MODULATION_WHEEL:
        modulationWheel_ = value;
        follow = FOLLOW_VIBRATO;
        break;
    case CC_PAN:
        if (generalMidi_) {
            pan_ = value;
            follow = FOLLOW_PAN;
        }
        break;
    case CC_ALL_NOTES_OFF:
    case CC_ALL_SOUND_OFF:
        follow = FOLLOW_NOTES_OFF;
        break;
    default:
        break;
    }
    return follow;
}

} // namespace plughost::voice
