/*
 * Windows: the tick count is GetTickCount's own value, wrapping at 2^32.
 */
#include "platform/TickCount.h"

#include <windows.h>

namespace plugkit {

uint32_t tickCountMs() {
    // DWORD is 32 bits, so the cast loses nothing.
    return static_cast<uint32_t>(GetTickCount());
}

} // namespace plugkit
