// "QO Sample Loader2Gui": offers the banks and presets of a SoundFont file as choice lists. Each
// time the file name or the bank changes it reads the file's preset headers (through the GUI
// host, independently of the processing side's SoundFont store) and publishes the bank list and
// the preset list of the current bank. A bank or preset that the file lacks is moved to the lowest
// one it has.
#pragma once

#include "sdk3/MpGuiBase.h"

#include <cstdint>
#include <string>

namespace sampler {

class SampleLoader2Gui final : public mp::MpGuiBase {
public:
    enum Pin : int32_t {
        pinFileName = 0,
        pinBank = 1,
        pinBankList = 2,
        pinPresetList = 3,
        pinPreset = 4,
    };

    explicit SampleLoader2Gui(mp::IMpUnknown* host);

private:
    // Runs on every report of the file name or the bank.
    void onFileOrBank();

    mp::MpGuiPin<std::u16string> fileName_;   // 0
    mp::MpGuiPin<int32_t> bank_;              // 1
    mp::MpGuiPin<std::u16string> bankList_;   // 2 (written only)
    mp::MpGuiPin<std::u16string> presetList_; // 3 (written only)
    mp::MpGuiPin<int32_t> preset_;            // 4 (written when the preset is not in the bank)
};

} // namespace sampler
