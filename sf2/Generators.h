// The generators of SoundFont 2.04: their numbers and their default values.
#pragma once

#include <cstdint>

namespace sf2 {

enum Generator : int {
    GEN_START_ADDRS_OFFSET = 0,
    GEN_END_ADDRS_OFFSET = 1,
    GEN_STARTLOOP_ADDRS_OFFSET = 2,
    GEN_ENDLOOP_ADDRS_OFFSET = 3,
    GEN_START_ADDRS_COARSE_OFFSET = 4,
    GEN_MOD_LFO_TO_PITCH = 5,
    GEN_VIB_LFO_TO_PITCH = 6,
    GEN_MOD_ENV_TO_PITCH = 7,
    GEN_INITIAL_FILTER_FC = 8,
    GEN_INITIAL_FILTER_Q = 9,
    GEN_MOD_LFO_TO_FILTER_FC = 10,
    GEN_MOD_ENV_TO_FILTER_FC = 11,
    GEN_END_ADDRS_COARSE_OFFSET = 12,
    GEN_MOD_LFO_TO_VOLUME = 13,
    GEN_CHORUS_EFFECTS_SEND = 15,
    GEN_REVERB_EFFECTS_SEND = 16,
    GEN_PAN = 17,
    GEN_DELAY_MOD_LFO = 21,
    GEN_FREQ_MOD_LFO = 22,
    GEN_DELAY_VIB_LFO = 23,
    GEN_FREQ_VIB_LFO = 24,
    GEN_DELAY_MOD_ENV = 25,
    GEN_ATTACK_MOD_ENV = 26,
    GEN_HOLD_MOD_ENV = 27,
    GEN_DECAY_MOD_ENV = 28,
    GEN_SUSTAIN_MOD_ENV = 29,
    GEN_RELEASE_MOD_ENV = 30,
    GEN_KEY_TO_MOD_ENV_HOLD = 31,
    GEN_KEY_TO_MOD_ENV_DECAY = 32,
    GEN_DELAY_VOL_ENV = 33,
    GEN_ATTACK_VOL_ENV = 34,
    GEN_HOLD_VOL_ENV = 35,
    GEN_DECAY_VOL_ENV = 36,
    GEN_SUSTAIN_VOL_ENV = 37,
    GEN_RELEASE_VOL_ENV = 38,
    GEN_KEY_TO_VOL_ENV_HOLD = 39,
    GEN_KEY_TO_VOL_ENV_DECAY = 40,
    GEN_INSTRUMENT = 41,
    GEN_KEY_RANGE = 43,
    GEN_VEL_RANGE = 44,
    GEN_STARTLOOP_ADDRS_COARSE_OFFSET = 45,
    GEN_KEYNUM = 46,
    GEN_VELOCITY = 47,
    GEN_INITIAL_ATTENUATION = 48,
    GEN_ENDLOOP_ADDRS_COARSE_OFFSET = 50,
    GEN_COARSE_TUNE = 51,
    GEN_FINE_TUNE = 52,
    GEN_SAMPLE_ID = 53,
    GEN_SAMPLE_MODES = 54,
    GEN_SCALE_TUNING = 56,
    GEN_EXCLUSIVE_CLASS = 57,
    GEN_OVERRIDING_ROOT_KEY = 58,
    GEN_END_OPER = 60,
};

// Generator numbers run from 0 to GEN_END_OPER.
constexpr int kGeneratorCount = 61;

// The default amount of generator g (0 for numbers without one). Ranges (keyRange, velRange)
// keep the low bound in the low byte and the high bound in the high byte, as in the file: their
// default 0-127 is 0x7F00.
constexpr int16_t defaultAmount(int g) {
    switch (g) {
    case GEN_INITIAL_FILTER_FC:
        return 13500;
    // Delay, attack, hold, decay and release times of the LFOs and envelopes: -12000 timecents.
    case GEN_DELAY_MOD_LFO:
    case GEN_DELAY_VIB_LFO:
    case GEN_DELAY_MOD_ENV:
    case GEN_ATTACK_MOD_ENV:
    case GEN_HOLD_MOD_ENV:
    case GEN_DECAY_MOD_ENV:
    case GEN_RELEASE_MOD_ENV:
    case GEN_DELAY_VOL_ENV:
    case GEN_ATTACK_VOL_ENV:
    case GEN_HOLD_VOL_ENV:
    case GEN_DECAY_VOL_ENV:
    case GEN_RELEASE_VOL_ENV:
        return -12000;
    case GEN_KEY_RANGE:
    case GEN_VEL_RANGE:
        return int16_t(127 << 8);
    case GEN_KEYNUM:
    case GEN_VELOCITY:
    case GEN_OVERRIDING_ROOT_KEY:
        return -1;
    case GEN_SCALE_TUNING:
        return 100;
    default:
        return 0;
    }
}

// Whether generator g counts at the instrument level only, a value of it in a preset zone being
// ignored: the sample address offsets, the fixed key and velocity, the sample modes, the
// exclusive class and the overriding root key describe one sample and mean nothing as an offset
// to a whole instrument.
constexpr bool instrumentOnly(int g) {
    switch (g) {
    case GEN_START_ADDRS_OFFSET:
    case GEN_END_ADDRS_OFFSET:
    case GEN_STARTLOOP_ADDRS_OFFSET:
    case GEN_ENDLOOP_ADDRS_OFFSET:
    case GEN_START_ADDRS_COARSE_OFFSET:
    case GEN_END_ADDRS_COARSE_OFFSET:
    case GEN_STARTLOOP_ADDRS_COARSE_OFFSET:
    case GEN_KEYNUM:
    case GEN_VELOCITY:
    case GEN_ENDLOOP_ADDRS_COARSE_OFFSET:
    case GEN_SAMPLE_MODES:
    case GEN_EXCLUSIVE_CLASS:
    case GEN_OVERRIDING_ROOT_KEY:
        return true;
    default:
        return false;
    }
}

} // namespace sf2
