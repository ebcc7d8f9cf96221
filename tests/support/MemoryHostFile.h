// A HostFile over bytes held in memory, for tests that drive the reader and the store directly.
// Counts the calls so tests can tell whether a file was read.
#pragma once

#include "sdk3/HostFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

class MemoryHostFile final : public mp::HostFile {
public:
    explicit MemoryHostFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int32_t MP_STDCALL close() override {
        ++closeCount;
        return 0;
    }
    int32_t MP_STDCALL getSize(int32_t* size) override {
        ++sizeCount;
        *size = int32_t(bytes_.size());
        return 0;
    }
    int32_t MP_STDCALL read(void* buffer, int32_t byteCount) override {
        ++readCount;
        lastReadBuffer = buffer;
        const size_t n = std::min<size_t>(size_t(byteCount < 0 ? 0 : byteCount), bytes_.size());
        if (n) {
            std::memcpy(buffer, bytes_.data(), n);
        }
        return 0;
    }

    int closeCount = 0;
    int sizeCount = 0;
    int readCount = 0;
    const void* lastReadBuffer = nullptr; // where the reader asked for the bytes

private:
    std::vector<uint8_t> bytes_;
};

} // namespace testsupport
