// Drawing interfaces: the module side the host paints through, and the host side a drawing module
// asks for redraws.
#pragma once

#include "sdk3/IMpUnknown.h"

namespace mp {

// {0157347B-3FD3-4CEE-947E-88F694349254}
inline constexpr MpGuid SE_IID_GRAPHICS_COMPOSITED = {0x0157347B, 0x3FD3, 0x4CEE, {0x94, 0x7E, 0x88, 0xF6, 0x94, 0x34, 0x92, 0x54}};
// {2A3F4D28-52C5-4A31-BF85-B79853265F65}
inline constexpr MpGuid SE_IID_GRAPHICS_COMPOSITED_HOST = {0x2A3F4D28, 0x52C5, 0x4A31, {0xBF, 0x85, 0xB7, 0x98, 0x53, 0x26, 0x5F, 0x65}};

// Two dimensions written back by ChooseSize, in the order they were offered.
struct MpSize {
    int32_t first;
    int32_t second;
};

class ISeGraphicsComposited : public IMpUnknown {
public:
    // [UI thread] Paint into the device context (a Windows HDC; a cairo_t* in our Linux host).
    virtual int32_t MP_STDCALL Paint(void* deviceContext) = 0;
    // [UI thread] Offers a size; the module writes the size it wants.
    virtual int32_t MP_STDCALL ChooseSize(int32_t first, int32_t second, MpSize* chosen) = 0;
    // [UI thread] The module's rectangle in the host panel.
    virtual int32_t MP_STDCALL Place(int32_t r0, int32_t r1, int32_t r2, int32_t r3) = 0;
    // [UI thread] The module is shown / hidden; animation runs in between.
    virtual int32_t MP_STDCALL OnAttach() = 0;
    virtual int32_t MP_STDCALL OnDetach() = 0;
    // [UI thread] Reserved operations; modules answer 0.
    virtual int32_t MP_STDCALL Reserved1(int32_t a, int32_t b, int32_t c) = 0;
    virtual int32_t MP_STDCALL Reserved2(int32_t a, int32_t b, int32_t c) = 0;
    virtual int32_t MP_STDCALL Reserved3(int32_t a, int32_t b, int32_t c) = 0;

protected:
    ~ISeGraphicsComposited() = default;
};

class ISeGraphicsCompositedHost : public IMpUnknown {
public:
    // slots 3..5: not used by the modules.
    virtual int32_t MP_STDCALL unusedSlot3() = 0;
    virtual int32_t MP_STDCALL unusedSlot4() = 0;
    virtual int32_t MP_STDCALL unusedSlot5() = 0;
    // slot 6 [UI thread] Asks for a repaint; area is null for the whole module. The host calls
    // the module's Paint afterwards.
    virtual int32_t MP_STDCALL RequestRedraw(const void* area) = 0;

protected:
    ~ISeGraphicsCompositedHost() = default;
};

} // namespace mp
