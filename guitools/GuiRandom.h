// The pseudo-random generator shared by every module of this library that runs on one thread.
// It follows the recurrence of the classic C library rand() (state × 214013 + 2531011, output
// bits 16..30) so that draws come out the same on every platform; the state starts at 1 on each
// thread and is never reseeded.
#pragma once

#include <cstdint>

namespace guitools {

// The next draw on the calling thread: an integer from 0 to 32767.
int32_t nextRandom();

} // namespace guitools
