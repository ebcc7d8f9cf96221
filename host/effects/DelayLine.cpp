#include "host/effects/DelayLine.h"

#include <algorithm>

namespace plughost::effects {

namespace {

size_t powerOfTwoAbove(size_t n) {
    size_t p = 1;
    while (p <= n) {
        p *= 2;
    }
    return p;
}

} // namespace

DelayLine::DelayLine(size_t longest)
    : ring_(powerOfTwoAbove(std::max<size_t>(longest, 1)), 0.0f), mask_(ring_.size() - 1) {}

void DelayLine::clear() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    write_ = 0;
}

} // namespace plughost::effects
