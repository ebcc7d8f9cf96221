// A file object the host hands out from openHostFile. The caller reads it whole and hands it back
// with close. Results of getSize and read are not examined by the modules.
#pragma once

#include "sdk3/MpTypes.h"

namespace mp {

class HostFile {
public:
    // [caller's thread] Hands the object back to the host; called once, after reading.
    virtual int32_t MP_STDCALL close() = 0;
    // [caller's thread] Stores the file size in bytes.
    virtual int32_t MP_STDCALL getSize(int32_t* size) = 0;
    // [caller's thread] Copies the file's bytes (from the start) into buffer.
    virtual int32_t MP_STDCALL read(void* buffer, int32_t byteCount) = 0;

protected:
    ~HostFile() = default;
};

} // namespace mp
