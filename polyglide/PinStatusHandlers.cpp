// What the module does when the host reports an input: one handler per pin role.
#include "polyglide/PolyglideModule.h"

namespace polyglide {

using namespace sdk2;

namespace {

// Controller 123 on the given channel. Only the channel's low four bits go into the status byte:
// a value outside the pin's list must not turn the message into another kind.
int32_t allNotesOff(int32_t channel) {
    return (channel & 0x0F) + 0x7BB0;
}

} // namespace

void Module::onPinStatusChanged(SEPin* pin) {
    sleepCountdown_ = sleepReload_;
    switch (pin->getIndex()) {
    case PIN_TRANSPOSE:
        onTransposeChanged();
        break;
    case PIN_MAX_POLYPHONY:
        onMaxPolyphonyChanged();
        break;
    case PIN_GLIDE_MODE:
        onGlideModeChanged();
        onMaxPolyphonyChanged();
        break;
    case PIN_POLYPHONY_ACTIVE:
    case PIN_MONO_MODE:
        onPolyphonySwitch();
        break;
    case PIN_NOTEMOD_MODE:
        restartNoteModifier();
        break;
    case PIN_NOTEMOD_LOW:
    case PIN_NOTEMOD_HIGH:
        updateNoteModifierRange();
        break;
    case PIN_NOTEMOD_PLAY_RESET:
        onPlayReset(pin);
        break;
    default:
        break; // MIDI In, Channel, the compensations and the outputs are read when used
    }
}

void Module::onTransposeChanged() {
    if (transpose_ == previousTranspose_) {
        return;
    }
    // Notes already sounding were sent at the old pitch; their note-offs would now miss them.
    if (previousTranspose_ != -1000) {
        sendMidi(SampleClock(), allNotesOff(channel_));
    }
    previousTranspose_ = transpose_;
}

void Module::onMaxPolyphonyChanged() {
    if (monoMode_ != 0 || polyphonyOn_ == 0 || maxPolyphony_ == appliedMaxPolyphony_) {
        return;
    }
    releaseAllTracked(SampleClock()); // voice numbers above the new limit must not linger
    appliedMaxPolyphony_ = maxPolyphony_;
}

void Module::onPolyphonySwitch() {
    polyphonyOn_ = polyphonyActive_;
    if (monoMode_ == 0 && polyphonyActive_ != 0) {
        if (previousPolyphonyOn_ == 0) {
            // Switching on: whatever was tracked before is stale.
            releaseAllTracked(SampleClock());
            lastNoteOnTime_ = 0;
        }
        previousPolyphonyOn_ = polyphonyOn_;
        return;
    }
    polyphonyOn_ = 0;
    resetNoteModifier();
    voiceId_ = 0;
    sendStatus(voiceIdPin_, SampleClock());
    previousPolyphonyOn_ = 0;
}

void Module::onPlayReset(SEPin* pin) {
    // Only a one-off change above 0 restarts; a streaming input or a fall to 0 does nothing.
    if (pin->getStatus() == PIN_CHANGED_ONCE && pin->getValue() > 0.0f) {
        restartNoteModifier();
    }
}

} // namespace polyglide
