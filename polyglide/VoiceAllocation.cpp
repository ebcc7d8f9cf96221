// The MIDI path: channel filter, transpose, voice allocation with the polyphony limit and the two
// timing compensations that keep the host's gates and voice numbers in a safe order.
#include "polyglide/PolyglideModule.h"

#include <algorithm>
#include <cstring>

namespace polyglide {

using namespace sdk2;

namespace {

constexpr int32_t kNoteOff = 0x80;
constexpr int32_t kNoteOn = 0x90;
constexpr int32_t kController = 0xB0;
constexpr int32_t kSystem = 0xF0;
constexpr int32_t kAllSoundOff = 120;
constexpr int32_t kAllNotesOff = 123;
constexpr int32_t kGeneratedOffVelocity = 64;

// The note-off the module sends for a note it ends itself. Only the channel's low four bits go
// into the status byte: a value outside the pin's list must not turn it into another message.
int32_t generatedNoteOff(int32_t note, int32_t channel) {
    return note * 256 + (channel & 0x0F) + (kGeneratedOffVelocity << 16) + kNoteOff;
}

} // namespace

void Module::onMidiMessage(uint32_t clock, int32_t message, int16_t /*value*/) {
    const int32_t kind = message & 0xF0;
    if (kind == kSystem) {
        return;
    }
    int32_t note = 0;
    if (kind <= kNoteOn) {
        note = ((message >> 8) & 0x7F) + transpose_;
        message &= ~0xFF00;
    }
    if ((message & 0x0F) != channel_) {
        return; // other channels never reach the output
    }
    if (kind > kNoteOn) {
        // Aftertouch, controllers, program change, pressure, pitch bend pass as they came.
        sendMidi(clock, message);
        const int32_t number = (message >> 8) & 0xFF;
        if (kind == kController && (number == kAllNotesOff || number == kAllSoundOff)) {
            forgetAllNotes(); // downstream silences every note itself; no note-offs needed
            heldKeys_ = 0;
        }
        return;
    }
    if (note < 0 || note > 127) {
        return;
    }
    message |= note << 8;
    const int32_t velocity = (message >> 16) & 0x7F;
    if (kind == kNoteOff || (kind == kNoteOn && velocity == 0)) {
        onNoteOff(clock, message, note);
    } else if (kind == kNoteOn) {
        onNoteOn(clock, message, note);
    }
}

void Module::onNoteOn(uint32_t clock, int32_t message, int32_t note) {
    noteOnModulation(clock, note);

    // Note-ons leave at strictly increasing clocks, so the host never sees two gates start at
    // the same sample.
    if (lastNoteOnTime_ >= clock) {
        lastNoteOnTime_ += 1;
        clock = lastNoteOnTime_;
    } else {
        lastNoteOnTime_ = clock;
    }

    const int32_t voice = chooseVoice();
    voiceId_ = static_cast<int16_t>(voice);
    slots_[voice] = static_cast<uint8_t>(voice);
    if (polyphonyOn_ != 0) {
        lowest_ = std::min(lowest_, note);
        highest_ = std::max(highest_, note);
        cutNotesOfVoice(clock, voice); // the voice now belongs to the new note
    }
    notes_[note] = static_cast<uint8_t>(voice);
    sendMidi(clock, message);
    // The voice number follows the note-on by Gate.Comp samples, after the host has routed the
    // new gate.
    sendStatus(voiceIdPin_, clock + static_cast<uint32_t>(static_cast<int32_t>(gateComp_)));
}

void Module::onNoteOff(uint32_t clock, int32_t message, int32_t note) {
    heldKeys_ = std::max(heldKeys_ - 1, 0);
    const int32_t voice = notes_[note];
    if (voice == 0) {
        return; // already cut off by a take-over or a reset: no second note-off
    }
    slots_[voice] = 0;
    notes_[note] = 0;
    // A note-off at or before the latest note-on would reach the host in the same sample as a
    // gate it must not cancel; it trails that note-on by Off.Comp samples.
    if (lastNoteOnTime_ >= clock) {
        clock = lastNoteOnTime_ + static_cast<uint32_t>(static_cast<int32_t>(offComp_));
    }
    sendMidi(clock, message);
    if (polyphonyOn_ != 0) {
        retrackAfterRelease(note);
    }
}

int32_t Module::voiceLimit() const {
    // Voice numbers index 128-entry tables; the list offers 1..32.
    return std::clamp<int32_t>(maxPolyphony_, 1, kTableSize - 1);
}

int32_t Module::chooseVoice() {
    const int32_t limit = voiceLimit();
    voicePointer_ += 1;
    if (voicePointer_ > limit) {
        voicePointer_ = 1;
    }
    if (slots_[voicePointer_] == 0) {
        return voicePointer_;
    }
    for (int32_t voice = 1; voice <= limit; ++voice) {
        if (slots_[voice] == 0) {
            voicePointer_ = voice;
            return voice;
        }
    }
    return voicePointer_; // every voice busy: the pointer's voice is taken over
}

void Module::cutNotesOfVoice(uint32_t clock, int32_t voice) {
    for (int32_t n = lowest_; n <= highest_; ++n) {
        if (notes_[n] == voice) {
            sendMidi(clock, generatedNoteOff(n, channel_));
            notes_[n] = 0;
        }
    }
}

void Module::retrackAfterRelease(int32_t note) {
    if (note == lowest_) {
        for (int32_t n = lowest_; n <= highest_; ++n) {
            if (notes_[n] != 0) {
                lowest_ = n;
                break;
            }
        }
    }
    if (note == highest_) {
        for (int32_t n = highest_; n >= lowest_; --n) {
            if (notes_[n] != 0) {
                highest_ = n;
                break;
            }
        }
    }
}

void Module::releaseAllTracked(uint32_t clock) {
    for (int32_t n = 0; n < kTableSize; ++n) {
        if (notes_[n] != 0) {
            sendMidi(clock, generatedNoteOff(n, channel_));
        }
    }
    forgetAllNotes();
}

void Module::forgetAllNotes() {
    std::memset(slots_, 0, sizeof slots_);
    std::memset(notes_, 0, sizeof notes_);
    lowest_ = 128;
    highest_ = 0;
}

void Module::sendMidi(uint32_t clock, int32_t message) {
    if (midiNotesPin_ != nullptr) {
        midiNotesPin_->sendMidi(clock, message);
    }
}

void Module::sendStatus(SEPin* pin, uint32_t clock) {
    if (pin != nullptr) {
        pin->transmitStatus(clock, PIN_CHANGED_ONCE);
    }
}

} // namespace polyglide
