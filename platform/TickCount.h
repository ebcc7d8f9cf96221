// The system's millisecond tick count, as Windows' GetTickCount gives it: milliseconds since an
// arbitrary fixed point (system start), wrapping at 2^32.
#pragma once

#include <cstdint>

namespace plugkit {

// [any thread] Never fails; successive calls never go backwards except at the 2^32 wrap.
uint32_t tickCountMs();

} // namespace plugkit
