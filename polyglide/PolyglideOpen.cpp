// Construction and open: the state every instance starts from.
#include "polyglide/PolyglideModule.h"

namespace polyglide {

using namespace sdk2;

Module::Module(HostCallback callback, intptr_t hostHandle) : SEModule_base(callback, hostHandle) {}

void Module::open() {
    SEModule_base::open();
    sleepReload_ = getBlockSize() + 1;
    // The host reports every input once after open, and each report reloads the countdown; it is
    // loaded here too so that a first process call before those reports cannot put it to sleep.
    sleepCountdown_ = sleepReload_;

    midiNotesPin_ = getPin(PIN_MIDI_NOTES);
    voiceIdPin_ = getPin(PIN_VOICE_ID);
    setProcessFunction<&Module::subProcess>();

    openGlideAndNoteModifier();

    forgetAllNotes();
    voicePointer_ = 0;
    heldKeys_ = 0;
    lastNoteOnTime_ = 0;
    voiceId_ = 0;
    polyphonyOn_ = 0;
    previousPolyphonyOn_ = 0;
    appliedMaxPolyphony_ = 0;
    previousTranspose_ = -1000;

    sendStatus(voiceIdPin_, SampleClock());
}

} // namespace polyglide
