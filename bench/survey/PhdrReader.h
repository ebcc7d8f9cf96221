// The preset headers of a SoundFont file, read straight from its RIFF structure ("RIFF" sfbk ->
// LIST pdta -> phdr, 38-byte records, the last one the terminal "EOP" record). The survey reads
// them on its own, without the sampler's reader, so that a fault there cannot hide in both sides.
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
