#include "sampler/sound/CpuFeatures.h"

#include "sampler/sound/FourAtOnce.h"

namespace sampler {

bool processorHasAvx2() {
#if SAMPLER_EIGHT_AT_ONCE
    // Asked on first use, whenever that is (a static initialiser may be first): the explicit
    // initialisation covers that case. The answer also says whether the operating system saves
    // the wide registers.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

} // namespace sampler
