// Whether the sample player computes four samples at a time: where SSE2 is there (every x86-64
// processor, and our 32-bit builds, which ask for it). Decided here alone; the kernels, the power
// of two, the increments and the render loops all test SAMPLER_FOUR_AT_ONCE.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#define SAMPLER_FOUR_AT_ONCE 1
#else
#define SAMPLER_FOUR_AT_ONCE 0
#endif
