// What the processor the player runs on can do beyond what the build assumes. Asked once, when the
// library loads; the render loops and the increments pick their code from it.
#pragma once

namespace sampler {

// True where the build carries AVX2 code (SAMPLER_EIGHT_AT_ONCE) and the processor and operating
// system can run it.
bool processorHasAvx2();

} // namespace sampler
