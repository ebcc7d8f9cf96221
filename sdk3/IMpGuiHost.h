// The host's GUI-side services, obtained by MpGuiBase from the host object.
// Slots the modules never call are kept as placeholders so the used ones sit at their numbers.
#pragma once

#include "sdk3/HostFile.h"
#include "sdk3/IMpUnknown.h"

namespace mp {

// {174F9DDC-1850-40DB-BAF0-E0B41D079645}
inline constexpr MpGuid MP_IID_GUI_HOST = {0x174F9DDC, 0x1850, 0x40DB, {0xBA, 0xF0, 0xE0, 0xB4, 0x1D, 0x07, 0x96, 0x45}};

class IMpGuiHost : public IMpUnknown {
public:
    // slot 3 [UI thread] A GUI pin's new value; the host copies the bytes during the call.
    // voice is always 0.
    virtual int32_t MP_STDCALL SendGuiPinValue(int32_t pinId, int32_t size, const void* data,
                                               int32_t voice) = 0;
    // slots 4..9: not used by the modules.
    virtual int32_t MP_STDCALL unusedSlot4() = 0;
    virtual int32_t MP_STDCALL unusedSlot5() = 0;
    virtual int32_t MP_STDCALL unusedSlot6() = 0;
    virtual int32_t MP_STDCALL unusedSlot7() = 0;
    virtual int32_t MP_STDCALL unusedSlot8() = 0;
    virtual int32_t MP_STDCALL unusedSlot9() = 0;
    // slot 10 [UI thread] Resolves a file name to a full path, written zero-terminated into
    // fullPath (at most capacity characters).
    virtual int32_t MP_STDCALL findFullPath(const char16_t* fileName, int32_t capacity,
                                            char16_t* fullPath) = 0;
    // slots 11..12: not used by the modules.
    virtual int32_t MP_STDCALL unusedSlot11() = 0;
    virtual int32_t MP_STDCALL unusedSlot12() = 0;
    // slot 13 [UI thread] Opens a file; 0 means *file holds a HostFile the caller must close.
    virtual int32_t MP_STDCALL openHostFile(const char16_t* fileName, HostFile** file) = 0;

protected:
    ~IMpGuiHost() = default;
};

} // namespace mp
