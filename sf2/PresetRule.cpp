#include "sf2/PresetRule.h"

#include <algorithm>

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

namespace {

// The key of the numbers a header answers to; false when no pin values pick it.
bool keyOf(int32_t bank, int32_t preset, uint32_t& key) {
    if (bank < 0 || bank > INT16_MAX || preset < 0 || preset > INT8_MAX) {
        return false;
    }
    key = uint32_t(bank) << 8 | uint32_t(preset);
    return true;
}

} // namespace

PresetIndex::PresetIndex(const PresetData& data) {
    PresetHeader header;
    for (uint32_t i = 0; i + 1 < data.phdr.count; ++i) {
        uint32_t key = 0;
        if (data.presetHeader(i, header) && keyOf(header.bank, header.preset, key)) {
            entries_.emplace_back(key, i);
        }
    }
    // By key, then file order: the first of equal numbers is the one the rule picks.
    std::sort(entries_.begin(), entries_.end());
    const auto sameKey = [](const auto& a, const auto& b) { return a.first == b.first; };
    entries_.erase(std::unique(entries_.begin(), entries_.end(), sameKey), entries_.end());
}

bool PresetIndex::find(int32_t bank, int32_t preset, uint32_t& index) const {
    const PinNumbers wanted = numbersPicked(bank, preset);
    uint32_t key = 0;
    if (!keyOf(wanted.bank, wanted.preset, key)) {
        return false;
    }
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), std::pair(key, 0u));
    if (at == entries_.end() || at->first != key) {
        return false;
    }
    index = at->second;
    return true;
}

} // namespace sf2
