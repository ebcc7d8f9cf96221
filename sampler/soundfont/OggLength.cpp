#include "sampler/soundfont/OggLength.h"

#include <cstring>

namespace sampler {

namespace {

constexpr size_t kPageHeaderBytes = 27; // capture pattern to segment count
constexpr size_t kGranuleOffset = 6;

} // namespace

size_t oggStatedLength(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kPageHeaderBytes) {
        return 0;
    }
    // Backwards from the last place a page header fits: the first page found whose granule
    // position is set (a page on which no packet ends has all bits set) gives the length.
    for (size_t at = size - kPageHeaderBytes + 1; at-- > 0;) {
        if (std::memcmp(bytes + at, "OggS", 4) != 0 || bytes[at + 4] != 0) {
            continue;
        }
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i) {
            granule = granule << 8 | bytes[at + kGranuleOffset + size_t(i)];
        }
        if (granule != UINT64_MAX) {
            return granule > uint64_t(SIZE_MAX) ? SIZE_MAX : size_t(granule);
        }
    }
    return 0;
}

} // namespace sampler
