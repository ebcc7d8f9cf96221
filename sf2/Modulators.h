// The modulators of SoundFont 2.04 as the file stores them: one record of a zone's modulator list
// (pmod, imod), and what its source enumerators say. What a modulator does to a note is the
// reader's business (the host's voice: host/voice/Modulators.h); this is the format alone.
#pragma once

#include <cstdint>

namespace sf2 {

// One modulator record (10 bytes in the file: sfModSrcOper, sfModDestOper, modAmount,
// sfModAmtSrcOper, sfModTransOper).
struct Modulator {
    uint16_t source = 0;
    uint16_t destination = 0;
    int16_t amount = 0;
    uint16_t amountSource = 0;
    uint16_t transform = 0;

    // Two modulators are the same modulator when everything but the amount is equal: a later
    // level's modulator replaces (or adds to) an earlier one of the same identity.
    bool sameIdentity(const Modulator& other) const;
    bool operator==(const Modulator&) const = default;
};

// Curve types of a source enumerator (bits 10-15).
enum ModulatorCurve : uint16_t {
    MOD_CURVE_LINEAR = 0,
    MOD_CURVE_CONCAVE = 1,
    MOD_CURVE_CONVEX = 2,
    MOD_CURVE_SWITCH = 3,
};

// The general sources (controller flag clear) a source enumerator's index may name.
enum ModulatorGeneralSource : uint16_t {
    MOD_SOURCE_NONE = 0,
    MOD_SOURCE_VELOCITY = 2,
    MOD_SOURCE_KEY = 3,
    MOD_SOURCE_POLY_PRESSURE = 10,
    MOD_SOURCE_CHANNEL_PRESSURE = 13,
    MOD_SOURCE_PITCH_WHEEL = 14,
    MOD_SOURCE_PITCH_WHEEL_SENSITIVITY = 16,
    MOD_SOURCE_LINK = 127,
};

// Transforms (sfModTransOper).
enum ModulatorTransform : uint16_t {
    MOD_TRANSFORM_LINEAR = 0,
    MOD_TRANSFORM_ABSOLUTE = 2,
};

// A destination with this bit set names another modulator (a link), not a generator.
constexpr uint16_t kModulatorLinkDestination = 0x8000;

// A source enumerator's fields.
struct ModulatorSource {
    uint16_t index = 0;      // bits 0-6: a general source or a MIDI controller number
    bool controller = false; // bit 7: index is a MIDI controller
    bool maxToMin = false;   // bit 8: the direction runs from the maximum down to the minimum
    bool bipolar = false;    // bit 9: -1..1 instead of 0..1
    uint16_t curve = 0;      // bits 10-15: ModulatorCurve, or a type the format does not define
};
ModulatorSource decodeModulatorSource(uint16_t enumerator);

// Whether a MIDI controller may be a modulator's source: bank select (0), data entry (6), the
// fine halves of controllers 0-31 (32-63), the parameter numbers (98-101) and the channel mode
// messages (120-127) may not.
bool controllerMayModulate(uint16_t controller);

} // namespace sf2
