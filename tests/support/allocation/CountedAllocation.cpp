// The global allocation functions of a test program, every form replaced and counted: the
// program adds this file to its sources (Linux only: it is written for the Linux C library's
// aligned_alloc) and reads the count through tests/support/CountedAllocation.h.
#include "tests/support/CountedAllocation.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

namespace testsupport {
long allocationsSoFar() {
    return allocations.load();
}
} // namespace testsupport

// Every form of the allocation functions is replaced, so that each new meets its own delete (the
// sanitizers check that pairs match).
namespace {
void* counted(std::size_t size, std::size_t alignment = 0) {
    ++allocations;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* countedNoThrow(std::size_t size, std::size_t alignment = 0) noexcept {
    try {
        return counted(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return countedNoThrow(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return countedNoThrow(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return counted(n, std::size_t(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedNoThrow(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedNoThrow(n, std::size_t(a));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
