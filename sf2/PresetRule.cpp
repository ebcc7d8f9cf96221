#include "sf2/PresetRule.h"

namespace sf2 {

bool findPreset(const PresetData& data, int32_t bank, int32_t preset, uint32_t& index) {
    // The last header is the terminal record, never a preset.
    PresetHeader header;
    for (uint32_t i = 0; i + 1 < data.phdr.count; ++i) {
        data.presetHeader(i, header);
        if (presetMatches(header.bank, header.preset, bank, preset)) {
            index = i;
            return true;
        }
    }
    return false;
}

} // namespace sf2
