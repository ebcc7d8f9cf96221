/*
 * Writes each stored setting to the polyphony module's input pins before open; the play-reset pin
 * always gets zero.
 */
#include "host/patch/PolyphonyControl.h"

namespace plughost::patch {

void presetPolyphonyInputs(older::OlderModuleHost& host, const PolyphonySettings& s) {
    host.setInput(kMaxPolyphony, s.maxPolyphony);
    host.setInput(kGlideMode, s.glideMode);
    // The pin counts channels from zero, so channel 1 becomes 0.
    host.setInput(kChannel, s.channel - 1);
    host.setInput(kNoteModMode, s.noteModMode);
    host.setInput(kNoteModLow, s.noteModLow);
    host.setInput(kNoteModHigh, s.noteModHigh);
    host.setInput(kNoteModPlayReset, 0.0);
    host.setInput(kPolyphonyActive, s.polyphonyActive);
    host.setInput(kGateComp, s.gateComp);
    host.setInput(kOffComp, s.offComp);
    host.setInput(kMonoMode, s.monoMode);
    host.setInput(kTranspose, s.transpose);
}

} // namespace plughost::patch
