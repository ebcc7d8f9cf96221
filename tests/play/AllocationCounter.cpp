// Preloaded into plughost (LD_PRELOAD) by the real-time test: counts the calls to the C
// library's allocator (malloc, calloc, realloc, free and the aligned forms; operator new and
// delete go through them) that JACK's process thread makes inside the process callback, once
// the first cycles have passed. The callback is found by wrapping jack_set_process_callback.
// At exit the counts go to the file named by PLAY_ALLOCATIONS_FILE:
//   "cycles N\nallocations A\nfrees F\n"
// With PLAY_ALLOCATIONS_TRACE=N, the first N counted calls print their stacks to stderr.
#include <jack/jack.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

// Cycles the client may take to settle (first touches of buffers that grow once).
constexpr long kSettlingCycles = 16;

std::atomic<long> cycles{0};
std::atomic<long> allocations{0};
std::atomic<long> frees{0};
std::atomic<int> traced{0};
thread_local bool inProcess = false;
thread_local bool tracing = false;

JackProcessCallback wrapped = nullptr;

void trace() {
    const char* most = std::getenv("PLAY_ALLOCATIONS_TRACE");
    if (tracing || most == nullptr || traced.fetch_add(1) >= std::atoi(most)) {
        return;
    }
    tracing = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    (void)!write(STDERR_FILENO, "----\n", 5);
    tracing = false;
}

void countAllocation() {
    if (inProcess && cycles.load(std::memory_order_relaxed) > kSettlingCycles) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        trace();
    }
}

void countFree(void* p) {
    if (p != nullptr && inProcess && cycles.load(std::memory_order_relaxed) > kSettlingCycles) {
        frees.fetch_add(1, std::memory_order_relaxed);
        trace();
    }
}

int countingProcess(jack_nframes_t frames, void* arg) {
    cycles.fetch_add(1, std::memory_order_relaxed);
    inProcess = true;
    const int result = wrapped(frames, arg);
    inProcess = false;
    return result;
}

struct Report {
    ~Report() {
        const char* path = std::getenv("PLAY_ALLOCATIONS_FILE");
        if (path == nullptr) {
            return;
        }
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "cycles %ld\nallocations %ld\nfrees %ld\n", cycles.load(),
                         allocations.load(), frees.load());
            std::fclose(f);
        }
    }
} report;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int
jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* arg) {
    using Set = int (*)(jack_client_t*, JackProcessCallback, void*);
    static const auto real = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "jack_set_process_callback"));
    wrapped = callback;
    return real(client, countingProcess, arg);
}

__attribute__((visibility("default"))) void* malloc(size_t n) {
    countAllocation();
    return __libc_malloc(n);
}
__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) {
    countAllocation();
    return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, size_t n) {
    countAllocation();
    return __libc_realloc(p, n);
}
__attribute__((visibility("default"))) void free(void* p) {
    countFree(p);
    __libc_free(p);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t n) {
    countAllocation();
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) {
        return 12; // ENOMEM
    }
    *out = p;
    return 0;
}
__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t n) {
    countAllocation();
    return __libc_memalign(alignment, n);
}
__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t n) {
    countAllocation();
    return __libc_memalign(alignment, n);
}

} // extern "C"
