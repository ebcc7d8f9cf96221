// The processing side of a module, called by the host on its audio thread.
#pragma once

#include "sdk3/IMpUnknown.h"

namespace mp {

// {2B0DFC7E-A539-49CD-B72D-32FF9DF0D9E4}
inline constexpr MpGuid MP_IID_PLUGIN = {0x2B0DFC7E, 0xA539, 0x49CD, {0xB7, 0x2D, 0x32, 0xFF, 0x9D, 0xF0, 0xD9, 0xE4}};

class IMpPlugin : public IMpUnknown {
public:
    // [audio thread] One-time set-up, before the first ProcessBlock. Returns a status.
    virtual int32_t MP_STDCALL Activate() = 0;
    // [audio thread] Hands the module the host's sample buffer of an audio pin; the buffer covers
    // a whole block. Called for every audio pin before the first rendering ProcessBlock.
    virtual int32_t MP_STDCALL AttachBuffer(int32_t pinId, float* buffer) = 0;
    // [audio thread] Renders count samples; events is the block's time-ordered event list or null.
    virtual void MP_STDCALL ProcessBlock(int32_t count, const MpEventRecord* events) = 0;
    // [audio thread] Reserved; modules answer 0.
    virtual int32_t MP_STDCALL ReservedThreeArg(int32_t a, int32_t b, int32_t c) = 0;

protected:
    ~IMpPlugin() = default;
};

} // namespace mp
