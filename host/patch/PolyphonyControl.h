// The pins of jqpolyglide's "Polyphony_Glide_NoteMod_JQ2010" and the values a patch stores for
// them, shared by every command that runs the module.
#pragma once

#include "host/older/OlderModuleHost.h"

#include <cstdint>

namespace plughost::patch {

constexpr const char* kPolyphonyModuleId = "Polyphony_Glide_NoteMod_JQ2010";

enum PolyphonyPin : int32_t {
    kMaxPolyphony = 0,
    kGlideMode = 1,
    kMidiIn = 2,
    kChannel = 3,
    kNoteModMode = 4,
    kNoteModLow = 5,
    kNoteModHigh = 6,
    kNoteModPlayReset = 7,
    kMidiNotes = 8,
    kVoiceIdOut = 9,
    kGlideReset = 10,
    kNewNoteModFx = 11,
    kPolyphonyActive = 12,
    kGateComp = 13,
    kOffComp = 14,
    kMonoMode = 15,
    kTranspose = 16,
};

// Input pin values; the pins' own defaults unless set.
struct PolyphonySettings {
    int32_t maxPolyphony = 8;
    int32_t channel = 1; // MIDI channel 1..16; the pin takes channel - 1
    int32_t transpose = 0;
    int32_t polyphonyActive = 0;
    int32_t monoMode = 0;
    int32_t glideMode = 0;
    int32_t noteModMode = 0;
    double noteModLow = 0.0;
    double noteModHigh = 10.0;
    int32_t gateComp = 3;
    int32_t offComp = 25;
};

// Sets every input before open, so the reports after open carry these values.
void presetPolyphonyInputs(older::OlderModuleHost& host, const PolyphonySettings& s);

} // namespace plughost::patch
