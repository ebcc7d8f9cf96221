// How the sample loader picks a preset header for the numbers on its bank and preset pins: the
// first header in file order whose preset equals the preset pin's low 8 bits taken as a signed
// number and whose bank equals the bank pin's low 16 bits taken as a signed number. So a header
// with a preset above 127 or a bank above 32767 is never picked, nor is one that follows another
// of the same bank and preset; and a pin value of 256 picks preset 0. The terminal header is
// never picked.
#pragma once

#include "sf2/Records.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sf2 {

// The numbers a header must carry to answer the pin values bank and preset: the bank pin's low
// 16 bits and the preset pin's low 8 bits, each taken as a signed number (negative: no header
// answers).
struct PinNumbers {
    int32_t bank = 0;
    int32_t preset = 0;
};
constexpr PinNumbers numbersPicked(int32_t bank, int32_t preset) {
    return {int16_t(bank), int8_t(preset)};
}

// Whether a header of these numbers answers the pin values bank and preset.
constexpr bool presetMatches(uint16_t headerBank, uint16_t headerPreset, int32_t bank,
                             int32_t preset) {
    const PinNumbers wanted = numbersPicked(bank, preset);
    return int(headerPreset) == wanted.preset && int(headerBank) == wanted.bank;
}

// The index of the header the loader picks for the pin values; false when it picks none.
bool findPreset(const PresetData& data, int32_t bank, int32_t preset, uint32_t& index);

// The same rule for a reader that looks presets up again and again (a note at a time): the
// headers are read once, and each look-up takes time logarithmic in their number.
class PresetIndex {
public:
    PresetIndex() = default;
    explicit PresetIndex(const PresetData& data);
    // As findPreset on the data the index was built from.
    bool find(int32_t bank, int32_t preset, uint32_t& index) const;

private:
    // (bank << 8 | preset, header index) of every header the loader can pick, by key.
    std::vector<std::pair<uint32_t, uint32_t>> entries_;
};

} // namespace sf2
