/*
 * Compares modulator records by identity, splits a source enumerator into its bit fields, and
 * screens the MIDI controllers a modulator may use.
 */
#include "sf2/Modulators.h"

namespace sf2 {

bool Modulator::sameIdentity(const Modulator& other) const {
    return source == other.source && destination == other.destination &&
           amountSource == other.amountSource && transform == other.transform;
}

ModulatorSource decodeModulatorSource(uint16_t enumerator) {
    ModulatorSource s;
    s.index = enumerator & 0x7Fu;
    s.controller = (enumerator & 0x80u) != 0;
    s.maxToMin = (enumerator & 0x100u) != 0;
    s.bipolar = (enumerator & 0x200u) != 0;
    // The top six bits shift down to 0-63; values past MOD_CURVE_SWITCH pass through unchanged.
    s.curve = uint16_t(enumerator >> 10);
    return s;
}

bool controllerMayModulate(uint16_t controller) {
    // Example: 7 passes, while 33 and 120 fail.
    return controller != 0 && controller != 6 && !(controller >= 32 && controller <= 63) &&
           !(controller >= 98 && controller <= 101) && controller < 120;
}

} // namespace sf2
