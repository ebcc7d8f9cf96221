// The host's processing-side services, obtained by MpBase from the host object.
// Slots the modules never call are kept as placeholders so the used ones sit at their numbers.
#pragma once

#include "sdk3/HostFile.h"
#include "sdk3/IMpUnknown.h"

namespace mp {

// {4F1B532F-3C46-4927-A498-614867425BE7}
inline constexpr MpGuid MP_IID_AUDIO_HOST = {0x4F1B532F, 0x3C46, 0x4927, {0xA4, 0x98, 0x61, 0x48, 0x67, 0x42, 0x5B, 0xE7}};

class IMpAudioHost : public IMpUnknown {
public:
    // slot 3 [audio thread] An output control pin's value at a time in the current block. The host
    // copies the bytes during the call.
    virtual int32_t MP_STDCALL SendPinValue(int32_t time, int32_t pinId, int32_t size,
                                            const void* data) = 0;
    // slot 4 [audio thread] An output audio pin starts (1) or stops (0) streaming at time.
    virtual int32_t MP_STDCALL SendPinStreaming(int32_t time, int32_t pinId, int32_t streaming) = 0;
    // slot 5 [audio thread] The module may sleep; sent at the end of a silent block.
    virtual int32_t MP_STDCALL RequestSleep() = 0;
    // slot 6: not used by the modules.
    virtual int32_t MP_STDCALL unusedSlot6() = 0;
    // slot 7 [audio thread] The host's block length in samples.
    virtual int32_t MP_STDCALL GetBlockSize(int32_t* blockSize) = 0;
    // slot 8 [audio thread] Samples per second.
    virtual int32_t MP_STDCALL GetSampleRate(float* sampleRate) = 0;
    // slots 9..16: not used by the modules.
    virtual int32_t MP_STDCALL unusedSlot9() = 0;
    virtual int32_t MP_STDCALL unusedSlot10() = 0;
    virtual int32_t MP_STDCALL unusedSlot11() = 0;
    virtual int32_t MP_STDCALL unusedSlot12() = 0;
    virtual int32_t MP_STDCALL unusedSlot13() = 0;
    virtual int32_t MP_STDCALL unusedSlot14() = 0;
    virtual int32_t MP_STDCALL unusedSlot15() = 0;
    virtual int32_t MP_STDCALL unusedSlot16() = 0;
    // slot 17 [audio thread] Resolves a file name to a full path, written zero-terminated into
    // fullPath (at most capacity characters). The modules ignore the result.
    virtual int32_t MP_STDCALL findFullPath(const char16_t* fileName, int32_t capacity,
                                            char16_t* fullPath) = 0;
    // slot 18 [audio thread] Opens a file; 0 means *file holds a HostFile the caller must close.
    virtual int32_t MP_STDCALL openHostFile(const char16_t* fileName, HostFile** file) = 0;

protected:
    ~IMpAudioHost() = default;
};

} // namespace mp
