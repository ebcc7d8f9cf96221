// The values a patch stores for the inputs of jqpolyglide's "Polyphony_Glide_NoteMod_JQ2010",
// shared by every command that runs the module. Its pin indices: polyglide/PolyglidePinIndex.h.
#pragma once

#include "host/older/OlderModuleHost.h"

#include <cstdint>

namespace plughost::nodes {

constexpr const char* kPolyphonyModuleId = "Polyphony_Glide_NoteMod_JQ2010";

// The Max Polyphony the module allows.
constexpr int32_t kMinPolyphony = 1;
constexpr int32_t kMaxPolyphony = 32;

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

} // namespace plughost::nodes
