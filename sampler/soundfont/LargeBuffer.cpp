/*
 * Allocates uninitialised byte buffers and, on Linux, passes memory advice for them through
 * madvise: huge pages for a large new buffer, and giving back the pages of a used-up range. Both
 * helpers round the range inward to page boundaries, so only whole pages inside it are touched; on
 * other systems they do nothing.
 */
#include "sampler/soundfont/LargeBuffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace sampler {

namespace {

#if defined(__linux__)
constexpr size_t kHugePage = size_t(2) << 20;
// A buffer of at least 4 MiB always holds at least one whole aligned 2 MiB page, wherever it
// starts.
constexpr size_t kWorthIt = 2 * kHugePage;

// Marks the whole huge pages inside [data, data + size). Only advice: the allocation stays the
// allocator's and is freed as usual; a refusal changes nothing.
void adviseHugePages(uint8_t* data, size_t size) {
    if (size < kWorthIt) {
        return;
    }
    // The start rounds up and the end rounds down to 2 MiB: for data 4 KiB past a 2 MiB boundary
    // and a size of 6 MiB, begin is that boundary plus 2 MiB and end is plus 6 MiB, so 4 MiB are
    // advised.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

void releaseWholePages(uint8_t* data, size_t size) {
    // Same inward rounding, at the system page size; a failed sysconf gives nothing back.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return;
    }
    const uintptr_t page = uintptr_t(pageSize);
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}
#else
void adviseHugePages(uint8_t*, size_t) {}
void releaseWholePages(uint8_t*, size_t) {}
#endif

} // namespace

std::unique_ptr<uint8_t[]> allocateBuffer(size_t size) {
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size);
    adviseHugePages(buffer.get(), size);
    return buffer;
}

void releasePages(uint8_t* data, size_t size) {
    releaseWholePages(data, size);
}

} // namespace sampler
