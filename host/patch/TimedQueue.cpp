/*
 * Converts between host times and sample offsets in a block; a time or an offset before the block
 * clamps to its first sample.
 */
#include "host/patch/TimedQueue.h"

namespace plughost::patch {

int32_t blockOffset(uint64_t time, uint64_t blockStart) {
    return time > blockStart ? static_cast<int32_t>(time - blockStart) : 0;
}

uint64_t blockTime(uint64_t blockStart, int32_t offset) {
    return blockStart + static_cast<uint64_t>(offset > 0 ? offset : 0);
}

} // namespace plughost::patch
