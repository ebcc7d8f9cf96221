#include "host/patch/TimedQueue.h"

#include <algorithm>

namespace plughost::patch {

void TimedQueue::insert(int32_t input, const PatchEvent& event) {
    auto place = std::upper_bound(pending_.begin(), pending_.end(), event.time,
                                  [](uint64_t t, const TimedInput& p) { return t < p.event.time; });
    pending_.insert(place, TimedInput{input, event});
}

std::span<const TimedInput> TimedQueue::take(uint64_t end) {
    auto due = std::partition_point(pending_.begin(), pending_.end(),
                                    [end](const TimedInput& p) { return p.event.time < end; });
    taken_.assign(pending_.begin(), due);
    pending_.erase(pending_.begin(), due);
    return taken_;
}

int32_t blockOffset(uint64_t time, uint64_t blockStart) {
    return time > blockStart ? static_cast<int32_t>(time - blockStart) : 0;
}

uint64_t blockTime(uint64_t blockStart, int32_t offset) {
    return blockStart + static_cast<uint64_t>(offset > 0 ? offset : 0);
}

} // namespace plughost::patch
