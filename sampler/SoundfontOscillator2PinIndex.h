// The pin indices of "QO Sample Player" (SoundfontOscillator2), in the order of its description
// (SoundfontOscillator2.module.json). Interface, not module code: the module and the host (its
// patch node, its fuzz target) name the pins through this header alone.
#pragma once

#include <cstdint>

namespace sampler {

enum PlayerPin : int32_t {
    PIN_HANDLE = 0,        // in, int: the SoundFont selection a sample loader publishes
    PIN_PITCH = 1,         // in, audio: 0.1 per octave, 0.5 = note 69
    PIN_RETRIGGER = 2,     // in, audio: a rise while the gate is high starts the note again
    PIN_GATE = 3,          // in, audio: a rise starts a note
    PIN_VELOCITY = 4,      // in, audio: 0..1
    PIN_INTERPOLATION = 5, // in, enum: None=0, Linear=2, Cubic=4, Sinc 8 Point=8
    PIN_LEFT = 6,          // out, audio
    PIN_RIGHT = 7,         // out, audio
    PIN_COUNT = 8,
};

} // namespace sampler
