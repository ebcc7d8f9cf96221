// The pin indices of "Mute_Voice_Control_ID_JQ2008" (jqvoicemute). Interface, not module code:
// the module and the host (its patch node, its fuzz target) name the pins through this header
// alone.
#pragma once

#include <cstdint>

namespace voicemute {

// Pin positions; every description gets a pin, so these are also the description indices.
enum Pin : int32_t {
    PIN_GATE = 0,           // "Midi_to_CV:Gate", sample input
    PIN_ID_IN = 1,          // "<Voice or Group ID (index)", list input
    PIN_RELEASE_RATIO = 2,  // "Env.TimeScaler Release Ratio [A]", sample input
    PIN_FADE_TIME = 3,      // "Mute Fade Time(ms) [B]", sample input
    PIN_TIME_SCALE_OUT = 4, // "Env.TimeScaler Control [A]", sample output
    PIN_LEVEL_OUT = 5,      // "Level Control [B]", sample output
    PIN_ID_OUT = 6,         // "Voice or Group ID (index)", list output
    PIN_ACTIVE = 7,         // "Active", list input OFF/ON
    PIN_COUNT = 8,
};

} // namespace voicemute
