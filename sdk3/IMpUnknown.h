// The root of every newer-interface object: QueryInterface, AddRef, Release in COM slot order.
#pragma once

#include "sdk3/MpTypes.h"

namespace mp {

// {00000000-0000-C000-0000-000000000046}. The third group is 0xC000 as the host writes it; hosts
// compare these bytes, so this is not the usual COM spelling and must not be "corrected".
inline constexpr MpGuid MP_IID_UNKNOWN = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IMpUnknown {
public:
    // [any thread] Stores the object as the requested interface (after AddRef) and returns 0, or
    // stores null and returns STATUS_UNSUPPORTED.
    virtual int32_t MP_STDCALL QueryInterface(const MpGuid* iid, void** object) = 0;
    // [any thread] Returns the new reference count.
    virtual int32_t MP_STDCALL AddRef() = 0;
    // [any thread] Returns the new reference count; the object may be gone when it is 0.
    virtual int32_t MP_STDCALL Release() = 0;

protected:
    ~IMpUnknown() = default; // objects are destroyed through Release, never through this type
};

} // namespace mp
