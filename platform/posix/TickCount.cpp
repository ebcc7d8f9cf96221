#include "platform/TickCount.h"

#include <time.h>

namespace plugkit {

uint32_t tickCountMs() {
    // The monotonic clock counts from an unspecified start (usually boot), like the Windows count.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

} // namespace plugkit
