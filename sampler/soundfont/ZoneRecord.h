// One expanded zone: a channel tag and the 60 SoundFont 2 generators, indexed by generator number.
// Range generators (keyRange, velRange) keep the low bound in the low byte and the high bound in
// the high byte, as in the file.
#pragma once

#include "sf2/Generators.h"

#include <cstdint>

namespace sampler {

// Generator numbers: the format library's (sf2/Generators.h).
using sf2::Generator;
using enum sf2::Generator;

// The record holds generators 0 to 59.
constexpr int kZoneGeneratorCount = 60;

struct ZoneRecord {
    int16_t channel = 0;
    int16_t generators[kZoneGeneratorCount] = {};

    // A record holding the SoundFont 2 default of every generator (sf2::defaultAmount), channel
    // tag 0.
    static ZoneRecord withDefaults();

    int rangeLow(int generator) const { return uint16_t(generators[generator]) & 0xFF; }
    int rangeHigh(int generator) const { return uint16_t(generators[generator]) >> 8; }
    void setRange(int generator, int low, int high) {
        generators[generator] = int16_t(uint16_t((low & 0xFF) | (high & 0xFF) << 8));
    }
};

} // namespace sampler
