// The pin indices of "QO Sample Loader" (SampleLoader2), in the order of its description
// (SampleLoader2.module.json). Interface, not module code: the module and the host (its patch
// node, the player's fuzz target) name the pins through this header alone. In a namespace of
// their own: the player's pins (SoundfontOscillator2PinIndex.h) share names with them.
#pragma once

#include <cstdint>

namespace sampler::loader {

enum Pin : int32_t {
    PIN_FILE_NAME = 0, // in, text: the SoundFont file
    PIN_BANK = 1,      // in, int
    PIN_PRESET = 2,    // in, int
    PIN_HANDLE = 3,    // out, int: the handle of the loaded file and preset, or -1
    PIN_COUNT = 4,
};

} // namespace sampler::loader
