// The preset headers of a SoundFont 2 file, read by the host itself (for the preset lists it
// shows and the defaults it picks), walking the chunks the way the plug-in's reader does: chunks
// are found by the type of their enclosing LIST, odd-sized chunks carry a pad byte, a later
// "phdr" replaces an earlier one, sizes are cut to the file, lists nested deeper than 29 are
// stepped over, and an odd-sized list without its pad byte is understood where the next chunk
// shows it. Only the chunk headers and the preset headers are read, never the whole file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::patch {

struct SoundfontPreset {
    int bank = 0;
    int preset = 0;
    size_t order = 0; // position among the file's headers
    std::string name; // the header's bytes up to the first zero, at most 20; controls as '?'
};

enum class PresetReadStatus { Ok, CannotOpen, NotSoundfont };

// Every preset header but the terminal one, sorted by bank, then preset, then file order.
PresetReadStatus readSoundfontPresets(const std::string& path,
                                      std::vector<SoundfontPreset>& presets);
// The same from a file image.
bool parseSoundfontPresets(const std::vector<uint8_t>& file, std::vector<SoundfontPreset>& presets);

// The bodies of the preset-data chunks (the last of each under "pdta"), read by seeking as above.
struct PresetData {
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr;
};
bool readPresetData(const std::string& path, PresetData& data);

} // namespace plughost::patch
