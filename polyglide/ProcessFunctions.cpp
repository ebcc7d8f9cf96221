// The two process functions. Outputs are written for one block plus one sample after the last
// change; then the module tells the host it may sleep.
#include "polyglide/PolyglideModule.h"

#include <algorithm>

namespace polyglide {

using namespace sdk2;

void Module::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    sleepCountdown_ -= sampleFrames;
    if (sleepCountdown_ <= 0) {
        setProcessFunction<&Module::subProcessSleep>();
        callHost(HOST_SLEEP);
    }
    // This call's samples are still written: they belong to the stretch before the sleep.
    if (glideResetBuffer_ != nullptr) {
        std::fill_n(glideResetBuffer_ + bufferOffset, sampleFrames, glideValue_);
    }
    if (noteModFxBuffer_ != nullptr) {
        std::fill_n(noteModFxBuffer_ + bufferOffset, sampleFrames, modulationValue_);
    }
}

void Module::subProcessSleep(int32_t /*bufferOffset*/, int32_t /*sampleFrames*/) {
    callHost(HOST_SLEEP);
}

} // namespace polyglide
