// The render loops' stretches without loop or end decisions, eight samples at a time in AVX2:
// compiled only into x86-64 builds and called only where the processor has AVX2
// (CpuFeatures.h). The loops in RenderRoutines.cpp hand a stretch over with the run's state and
// take the state back; the kernels do the same single-precision operations in the same order per
// lane as the one-at-a-time and four-wide forms (InterpolationKernels.h), so all agree bit for bit.
#pragma once

#include "sampler/sound/FourAtOnce.h"
#include "sampler/sound/SincTable.h"

#include <cstddef>
#include <cstdint>

namespace sampler {

#if SAMPLER_EIGHT_AT_ONCE

// What a stretch reads and advances: plain scalars, so that code built without AVX passes it.
struct EightWideRun {
    const int16_t* pos = nullptr; // read position the stretch starts from
    uint64_t sum =
        0; // the phase as a sum that carries into pos; the fixed-pitch stretch adds to it
    uint32_t increment = 0;         // the modulated stretch leaves its last increment here
    const int16_t* limit = nullptr; // no position of a stretch reaches it
    ptrdiff_t channelOffset = 0;
    float leftGain = 0.0f, rightGain = 0.0f;
    const SincTable* sinc = nullptr;
    float* left = nullptr;
    float* right = nullptr;
};

struct EightWideRoutines {
    // Fixed pitch: the first steps of a run of `steps` below the limit from output i on, eight at
    // a time; step j reads at pos + ((sum + j * increment) >> 24) with j from 1. Returns how many
    // it did (a multiple of eight) and leaves sum after them; pos stays.
    int32_t (*fixed)(EightWideRun& run, int32_t i, int32_t steps);
    // Modulated pitch: groups of eight steps from output i on, up to chunkEnd, while the last
    // position of a group stays below the limit; increments[k] is output i + k's increment. sum
    // must be a fraction on entry; moves pos and leaves the fraction in sum. Returns the first
    // output after the groups.
    int32_t (*modulated)(EightWideRun& run, int32_t i, int32_t chunkEnd,
                         const uint32_t* increments);
};

// Indexed by interpolation (none, linear, cubic, sinc8: the order of sampler::Interpolation),
// then stereo, then add.
extern const EightWideRoutines eightWideRoutines[4][2][2];

#endif

} // namespace sampler
