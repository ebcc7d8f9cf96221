/*
 * Keeps the samples in a byte buffer from allocateBuffer, grown by copying into a larger one;
 * size_ counts written samples and capacity_ allocated ones.
 */
#include "sampler/soundfont/PcmBuffer.h"

#include "sampler/soundfont/LargeBuffer.h"

#include <algorithm>
#include <cstring>

namespace sampler {

void PcmBuffer::reserve(size_t samples) {
    // The storage_ check makes reserve(0) on a fresh buffer still allocate.
    if (samples <= capacity_ && storage_) {
        return;
    }
    auto larger = allocateBuffer(samples * sizeof(int16_t));
    if (size_) {
        std::memcpy(larger.get(), storage_.get(), size_ * sizeof(int16_t));
    }
    storage_ = std::move(larger);
    capacity_ = samples;
}

int16_t* PcmBuffer::append(size_t n) {
    if (size_ + n > capacity_) {
        // Only when the lengths the buffer was sized from fell short: grow by an eighth at least.
        reserve(std::max(size_ + n, capacity_ + capacity_ / 8 + 4096));
    }
    int16_t* tail = data() + size_;
    size_ += n;
    return tail;
}

void PcmBuffer::appendZeros(size_t n) {
    int16_t* tail = append(n);
    std::fill(tail, tail + n, int16_t(0));
}

void PcmBuffer::truncate(size_t newSize) {
    size_ = std::min(size_, newSize);
}

std::unique_ptr<uint8_t[]> PcmBuffer::release() {
    size_ = 0;
    capacity_ = 0;
    return std::move(storage_);
}

} // namespace sampler
