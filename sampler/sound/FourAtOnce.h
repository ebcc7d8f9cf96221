// Whether the sample player computes four samples at a time: where SSE2 is there (every x86-64
// processor, and our 32-bit builds, which ask for it). Decided here alone; the kernels, the power
// of two, the increments and the render loops all test SAMPLER_FOUR_AT_ONCE.
//
// Where the build targets x86-64 the player also carries an eight-wide AVX2 form of the render
// loops and the increments (SAMPLER_EIGHT_AT_ONCE), compiled for AVX2 function by function and
// used only when the processor has it (CpuFeatures.h). The 32-bit builds stay with SSE2.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#define SAMPLER_FOUR_AT_ONCE 1
#else
#define SAMPLER_FOUR_AT_ONCE 0
#endif

#if SAMPLER_FOUR_AT_ONCE && defined(__x86_64__)
#define SAMPLER_EIGHT_AT_ONCE 1
// Marks a function compiled for AVX2: 256-bit integer and float operations, but no fused
// multiply-add (FMA is a separate feature; with -ffp-contract=off nothing is fused either), so
// every product is rounded on its own as in the other forms.
#define SAMPLER_AVX2 __attribute__((target("avx2")))
#else
#define SAMPLER_EIGHT_AT_ONCE 0
#endif
