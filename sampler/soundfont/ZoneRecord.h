// One expanded zone: a channel tag and the 60 SoundFont 2 generators, indexed by generator number.
// Range generators (keyRange, velRange) keep the low bound in the low byte and the high bound in
// the high byte, as in the file.
#pragma once

#include <cstdint>

namespace sampler {

// Generator numbers the sampler uses.
enum Generator : int {
    GEN_START_ADDRS_OFFSET = 0,
    GEN_END_ADDRS_OFFSET = 1,
    GEN_STARTLOOP_ADDRS_OFFSET = 2,
    GEN_ENDLOOP_ADDRS_OFFSET = 3,
    GEN_START_ADDRS_COARSE_OFFSET = 4,
    GEN_INITIAL_FILTER_FC = 8,
    GEN_END_ADDRS_COARSE_OFFSET = 12,
    GEN_PAN = 17,
    GEN_INSTRUMENT = 41,
    GEN_KEY_RANGE = 43,
    GEN_VEL_RANGE = 44,
    GEN_STARTLOOP_ADDRS_COARSE_OFFSET = 45,
    GEN_KEYNUM = 46,
    GEN_VELOCITY = 47,
    GEN_ENDLOOP_ADDRS_COARSE_OFFSET = 50,
    GEN_COARSE_TUNE = 51,
    GEN_FINE_TUNE = 52,
    GEN_SAMPLE_ID = 53,
    GEN_SAMPLE_MODES = 54,
    GEN_SCALE_TUNING = 56,
    GEN_OVERRIDING_ROOT_KEY = 58,
};

constexpr int kZoneGeneratorCount = 60;

struct ZoneRecord {
    int16_t channel = 0;
    int16_t generators[kZoneGeneratorCount] = {};

    // A record holding the SoundFont 2 default of every generator, channel tag 0.
    static ZoneRecord withDefaults();

    int rangeLow(int generator) const { return uint16_t(generators[generator]) & 0xFF; }
    int rangeHigh(int generator) const { return uint16_t(generators[generator]) >> 8; }
    void setRange(int generator, int low, int high) {
        generators[generator] = int16_t(uint16_t((low & 0xFF) | (high & 0xFF) << 8));
    }
};

} // namespace sampler
