// The GUI side of a module, called by the host on its user-interface thread.
#pragma once

#include "sdk3/IMpUnknown.h"

namespace mp {

// {CACB3203-4A57-4209-9E00-0C4B950457F6}
inline constexpr MpGuid MP_IID_USER_INTERFACE = {0xCACB3203, 0x4A57, 0x4209, {0x9E, 0x00, 0x0C, 0x4B, 0x95, 0x04, 0x57, 0xF6}};

class IMpUserInterface : public IMpUnknown {
public:
    // [UI thread] One-time set-up after creation. Returns a status.
    virtual int32_t MP_STDCALL Activate() = 0;
    // [UI thread] Stores a pin value silently (the module is told by NotifyPinUpdate). -1 for an
    // unknown pin.
    virtual int32_t MP_STDCALL SetPinValue(int32_t pinId, int32_t voice, int32_t size,
                                           const void* data) = 0;
    // [UI thread] Tells the module that a pin's value arrived; runs the pin's callback. -1 for an
    // unknown pin.
    virtual int32_t MP_STDCALL NotifyPinUpdate(int32_t pinId, int32_t voice) = 0;
    // [UI thread] Reserved operations; modules answer 0.
    virtual int32_t MP_STDCALL ReservedThreeArg(int32_t a, int32_t b, int32_t c) = 0;
    virtual int32_t MP_STDCALL ReservedNoArg() = 0;
    virtual int32_t MP_STDCALL ReservedIntArg(int32_t a) = 0;

protected:
    ~IMpUserInterface() = default;
};

} // namespace mp
