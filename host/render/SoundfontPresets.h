// The preset headers of a SoundFont 2 file, read by the host itself (for the preset lists it
// shows and the defaults it picks) with the format library's RIFF walk (sf2/Riff.h), the one the
// plug-in's reader walks with: a later "phdr" replaces an earlier one, and so on. Only the chunk
// headers and the preset headers are read, never the whole file.
#pragma once

#include "sf2/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::render {

struct SoundfontPreset {
    int bank = 0;
    int preset = 0;
    size_t order = 0; // position among the file's headers
    std::string name; // the header's bytes up to the first zero, at most 20; controls as '?'
    int file = 0;     // in a stack of SoundFonts (stackPresets), the file it comes from
};

enum class PresetReadStatus { Ok, CannotOpen, NotSoundfont, TooLargeForLoader };

// Every preset header but the terminal one, sorted by bank, then preset, then file order.
// CannotOpen: why says what is wrong (missing, not a regular file, ...). TooLargeForLoader: the
// file is larger than the host can hand a plug-in (its size is a signed 32-bit number), said in
// why; nothing is read then.
PresetReadStatus readSoundfontPresets(const std::string& path,
                                      std::vector<SoundfontPreset>& presets, std::string& why);
// How the loader ("QO Sample Loader") picks a preset header for the numbers on its bank and
// preset pins is the format library's rule (sf2/PresetRule.h): the first header in file order
// whose preset equals the preset pin's low 8 bits and whose bank equals the bank pin's low 16
// bits, each taken as a signed number.
//
// The header it picks in presets (as readSoundfontPresets sorts them) for these pin values; null
// when it picks none and plays silence.
const SoundfontPreset* loaderSelection(const std::vector<SoundfontPreset>& presets, int32_t bank,
                                       int32_t preset);
// Why the loader can never pick presets[i]; empty when it can.
std::string unselectableReason(const std::vector<SoundfontPreset>& presets, size_t i);

// The presets of a stack of SoundFonts, each file's list as readSoundfontPresets gave it: a preset
// is taken from the first file, in the order given, that has it (each keeps its file's index),
// so loaderSelection picks a preset where the first file that has it would.
std::vector<SoundfontPreset> stackPresets(const std::vector<std::vector<SoundfontPreset>>& files);

// The same from a file image.
bool parseSoundfontPresets(const std::vector<uint8_t>& file, std::vector<SoundfontPreset>& presets);

// The bodies of the preset-data chunks (the last of each under "pdta"), read by seeking as above.
struct PresetData {
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr, pmod, imod;
};
bool readPresetData(const std::string& path, PresetData& data);
// The chunk bodies as the format library reads them (valid while data does not change).
sf2::PresetData recordsOf(const PresetData& data);

// The most layers one note may start, as fluidsynth's default polyphony bounds what one note
// plays: a preset beyond it is not played (docs/general-midi.md, "Presets").
constexpr int32_t kMostLayersPerNote = 256;
// The zone pairs (a preset zone and an instrument zone) the host weighs for one preset at most;
// a preset of more is not played either, so no walk over its pairs takes unbounded time.
constexpr uint64_t kMostZonePairs = uint64_t(kMostLayersPerNote) * 128 * 128 * 4;

// How many layers one key and velocity of preset header `index` start at most: every pair of a
// preset zone and an instrument zone (of a sample that is not in ROM) whose key and velocity
// ranges both hold them. When the count exceeds kMostLayersPerNote for certain before every pair
// is weighed, or the preset has more than kMostZonePairs pairs, complete is false and the count
// is the most found so far.
int32_t mostLayersPerNote(const sf2::PresetData& records, uint32_t index, bool& complete);

} // namespace plughost::render
