// "QO Sample Loader": has the host open the SoundFont named on its file-name pin, obtains a handle
// for the chosen bank and preset from the shared store and publishes it on its handle pin, where
// any number of players pick it up. Holds one store reference: for the handle it publishes.
#pragma once

#include "sampler/SampleLoader2PinIndex.h"
#include "sdk3/MpBase.h"

#include <string>

namespace sampler {

class SampleLoader2 : public mp::MpBase {
public:
    using enum loader::Pin; // PIN_FILE_NAME, ... (SampleLoader2PinIndex.h)

    explicit SampleLoader2(mp::IMpUnknown* hostObject);
    ~SampleLoader2() override;

    // Loads (or finds) the file/bank/preset whenever one of the three inputs was set.
    void AfterPinUpdates() override;

private:
    static constexpr int32_t kPathCapacity = 500;

    // The handle for the current pins, or -1; the caller owns the reference it carries.
    int32_t acquireCurrent();

    mp::MpControlPin<std::u16string, mp::MP_PIN_INPUT, mp::PDT_TEXT> pinFileName_; // 0
    mp::MpControlPin<int, mp::MP_PIN_INPUT, mp::PDT_INT> pinBank_;                 // 1
    mp::MpControlPin<int, mp::MP_PIN_INPUT, mp::PDT_INT> pinPreset_;               // 2
    mp::MpControlPin<int, mp::MP_PIN_OUTPUT, mp::PDT_INT> pinHandle_;              // 3

    int32_t heldHandle_ = -1;
};

} // namespace sampler
