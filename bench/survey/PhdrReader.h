// The preset headers of a SoundFont file ("RIFF" sfbk -> LIST pdta -> phdr, 38-byte records, the
// last one the terminal "EOP" record), read with the format library (sf2/), apart from the
// plug-in and from plughost's preset listing that the survey compares them with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace survey {

struct PresetHeader {
    int bank = 0;
    int preset = 0;
    std::string name; // bytes up to the first zero (at most 20), control bytes shown as '?'
};

// Fills `presets` in file order (terminal record left out). False with `error` set when the file
// cannot be read or holds no sfbk form with a pdta list and a phdr chunk.
bool readPresetHeaders(const std::string& path, std::vector<PresetHeader>& presets,
                       std::string& error);

} // namespace survey
