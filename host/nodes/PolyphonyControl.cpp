/*
 * Writes each stored polyphony setting onto its module input pin, to be called once before the
 * module opens.
 */
#include "host/nodes/PolyphonyControl.h"

#include "polyglide/PolyglidePinIndex.h"

namespace plughost::nodes {

void presetPolyphonyInputs(older::OlderModuleHost& host, const PolyphonySettings& s) {
    using namespace polyglide;
    host.setInput(PIN_MAX_POLYPHONY, s.maxPolyphony);
    host.setInput(PIN_GLIDE_MODE, s.glideMode);
    // Settings hold channels 1..16 and the pin counts from 0, so channel 1 is sent as 0.
    host.setInput(PIN_CHANNEL, s.channel - 1);
    host.setInput(PIN_NOTEMOD_MODE, s.noteModMode);
    host.setInput(PIN_NOTEMOD_LOW, s.noteModLow);
    host.setInput(PIN_NOTEMOD_HIGH, s.noteModHigh);
    // The play-reset pin is not a stored setting and always starts at 0.
    host.setInput(PIN_NOTEMOD_PLAY_RESET, 0.0);
    host.setInput(PIN_POLYPHONY_ACTIVE, s.polyphonyActive);
    host.setInput(PIN_GATE_COMP, s.gateComp);
    host.setInput(PIN_OFF_COMP, s.offComp);
    host.setInput(PIN_MONO_MODE, s.monoMode);
    host.setInput(PIN_TRANSPOSE, s.transpose);
}

} // namespace plughost::nodes
