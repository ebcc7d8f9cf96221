// The factory a newer-interface library hands out through MP_GetFactory.
#pragma once

#include "sdk3/IMpUnknown.h"

namespace mp {

// {9A7904B7-7F7F-4D61-B558-C1A6695BB638}
inline constexpr MpGuid MP_IID_FACTORY = {0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};

class IMpFactory : public IMpUnknown {
public:
    // [UI thread] Creates a module by identifier (zero-terminated wide text, exact match) and kind
    // (0 processing, 1 GUI). On success *object holds the module with one reference owned by the
    // caller and the result is 0; -2 for an unknown id/kind, -1 when creation threw. *object is
    // null on failure.
    virtual int32_t MP_STDCALL CreateModule(const char16_t* id, int32_t kind, IMpUnknown* host,
                                            void** object) = 0;
    // [any thread] Writes the SDK version and a build text cut to bufferLength characters
    // (terminating zero included). Returns 0.
    virtual int32_t MP_STDCALL GetBuildInfo(int32_t* version, int32_t bufferLength,
                                            char16_t* text) = 0;

protected:
    ~IMpFactory() = default;
};

} // namespace mp

// The one export of a newer-interface library: the factory as IMpUnknown, result 0.
extern "C" int32_t MP_STDCALL MP_GetFactory(void** factory);
