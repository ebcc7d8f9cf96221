// A fuzz input read front to back as the small values a target's script needs, and the matching
// writer the seed maker uses to build scripts. Reading past the end gives zeros, so every input,
// however short, is a valid script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }

    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    int32_t i32() { return int32_t(u32()); }
    // Any bit pattern, NaNs and infinities included.
    float f32() {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Up to n bytes (fewer at the end of the input).
    std::vector<uint8_t> bytes(size_t n) {
        n = n < remaining() ? n : remaining();
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    std::vector<uint8_t> rest() { return bytes(remaining()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Builds an input that FuzzBytes reads back value by value.
class FuzzScript {
public:
    FuzzScript& u8(uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    FuzzScript& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    FuzzScript& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    FuzzScript& i32(int32_t v) { return u32(uint32_t(v)); }
    FuzzScript& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    FuzzScript& bytes(const std::vector<uint8_t>& v) {
        out_.insert(out_.end(), v.begin(), v.end());
        return *this;
    }
    // Zero bytes up to a total length of n (a fixed-size script part).
    FuzzScript& padTo(size_t n) {
        if (out_.size() < n) {
            out_.resize(n, 0);
        }
        return *this;
    }
    const std::vector<uint8_t>& data() const { return out_; }

private:
    std::vector<uint8_t> out_;
};

} // namespace fuzz
