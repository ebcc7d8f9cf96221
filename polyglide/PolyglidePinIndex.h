// The pin indices of "Polyphony_Glide_NoteMod_JQ2010" (jqpolyglide), in description order.
// Interface, not module code: the module and the host (its patch node, plughost midi, its fuzz
// target) name the pins through this header alone.
#pragma once

#include <cstdint>

namespace polyglide {

// Pin indices, in description order; patches refer to pins by these numbers.
enum Pin : int32_t {
    PIN_MAX_POLYPHONY = 0,      // in, list: 1..32
    PIN_GLIDE_MODE = 1,         // in, list: GlideMode
    PIN_MIDI_IN = 2,            // in, MIDI
    PIN_CHANNEL = 3,            // in, list: 0..15 for MIDI channels 1..16
    PIN_NOTEMOD_MODE = 4,       // in, list: 0..14
    PIN_NOTEMOD_LOW = 5,        // in, float
    PIN_NOTEMOD_HIGH = 6,       // in, float
    PIN_NOTEMOD_PLAY_RESET = 7, // in, samples: a one-off change above 0 restarts the sequence
    PIN_MIDI_NOTES = 8,         // out, MIDI
    PIN_VOICE_ID = 9,           // out, list: voice of the latest note
    PIN_GLIDE_RESET = 10,       // out, samples: glide start pitch
    PIN_NEW_NOTE_MODFX = 11,    // out, samples: per-note modulation value
    PIN_POLYPHONY_ACTIVE = 12,  // in, list: OFF, ON
    PIN_GATE_COMP = 13,         // in, list: samples the voice ID trails its note-on
    PIN_OFF_COMP = 14,          // in, list: samples a note-off trails a same-time note-on
    PIN_MONO_MODE = 15,         // in, list: On=1, Off=0
    PIN_TRANSPOSE = 16,         // in, list: -48..48 semitones
    PIN_COUNT = 17,
};

} // namespace polyglide
