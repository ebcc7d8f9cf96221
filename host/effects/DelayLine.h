// A delay line of floats: a ring whose length is a power of two, sized once at construction, so
// that writing and reading while rendering allocate nothing and wrap with a mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plughost::effects {

class DelayLine {
public:
    // Room for delays of up to `longest` samples.
    explicit DelayLine(size_t longest = 1);

    // The sample written `delay` writes ago (1: the last one written; up to longest).
    float read(size_t delay) const { return ring_[(write_ - delay) & mask_]; }
    // Between two whole delays: `delay` and a fraction of the next one, linearly.
    float readFractional(float delay) const {
        const auto whole = static_cast<size_t>(delay);
        const float fraction = delay - static_cast<float>(whole);
        const float a = ring_[(write_ - whole) & mask_];
        const float b = ring_[(write_ - whole - 1) & mask_];
        return a + fraction * (b - a);
    }
    void write(float sample) {
        ring_[write_ & mask_] = sample;
        ++write_;
    }
    // n samples in a row: from the one written `delay` writes ago on (n <= delay: all written).
    void read(size_t delay, float* out, size_t n) const;
    void write(const float* samples, size_t n);
    // The sample of write number `index` (counting from 0 since the line was cleared), for a
    // reader that keeps its own positions; the last `longest` writes are there.
    float at(size_t index) const { return ring_[index & mask_]; }
    // How many samples were written since the line was cleared.
    size_t written() const { return write_; }
    void clear();
    size_t longest() const { return mask_; }

private:
    std::vector<float> ring_;
    size_t mask_;
    size_t write_ = 0;
};

} // namespace plughost::effects
