/*
 * Backs DelayLine with a ring whose length is a power of two. The write counter only grows and a
 * mask turns it into a slot, so block reads and writes copy at most two spans, split where the
 * ring wraps.
 */
#include "host/effects/DelayLine.h"

#include <algorithm>

namespace plughost::effects {

namespace {

// The result is strictly above n: 5 gives 8, and 8 gives 16.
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

void DelayLine::read(size_t delay, float* out, size_t n) const {
    // Unsigned subtraction wraps when fewer than delay samples have been written, and the mask
    // still lands inside the ring.
    const size_t first = (write_ - delay) & mask_;
    const size_t before = std::min(n, ring_.size() - first); // up to the end of the ring
    std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(first), before, out);
    std::copy_n(ring_.begin(), n - before, out + before);
}

void DelayLine::write(const float* samples, size_t n) {
    const size_t first = write_ & mask_;
    const size_t before = std::min(n, ring_.size() - first);
    std::copy_n(samples, before, ring_.begin() + static_cast<std::ptrdiff_t>(first));
    std::copy_n(samples + before, n - before, ring_.begin());
    write_ += n;
}

void DelayLine::clear() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    write_ = 0;
}

} // namespace plughost::effects
