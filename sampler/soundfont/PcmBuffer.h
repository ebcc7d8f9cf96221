// A growable run of 16-bit samples whose storage can become a SoundfontData's sample data without
// a copy. Compressed SoundFonts are decoded into one, sized up front from the streams' lengths, so
// the decoded samples exist once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sampler {

class PcmBuffer {
public:
    // Makes room for at least samples in all, without changing the size.
    void reserve(size_t samples);
    // Appends n samples left for the caller to write; the pointer is valid until the next call
    // that changes the size.
    int16_t* append(size_t n);
    void appendZeros(size_t n);
    // Drops samples past newSize (never grows).
    void truncate(size_t newSize);

    size_t size() const { return size_; }
    int16_t* data() { return reinterpret_cast<int16_t*>(storage_.get()); }

    // The storage, holding size() samples (null when nothing was ever reserved); the buffer is
    // empty afterwards.
    std::unique_ptr<uint8_t[]> release();

private:
    std::unique_ptr<uint8_t[]> storage_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace sampler
