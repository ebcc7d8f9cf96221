#include "host/render/output/InterruptCleanup.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace plughost::render::output {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// A render has at most a WAV file and a picture; the rest is room.
constexpr int kSlots = 8;

char paths[kSlots][PATH_MAX];
std::atomic<bool> used[kSlots];
bool installed = false;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the slots");

extern "C" void removeAndExit(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        if (used[i].load()) {
            ::unlink(paths[i]);
        }
    }
    ::_exit(128 + signal);
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals) {
        sigaddset(&set, s);
    }
    return set;
}

void install() {
    struct sigaction action {};
    action.sa_handler = removeAndExit;
    action.sa_mask = handledSignals(); // one removal at a time
    for (const int s : kSignals) {
        // A signal the process was started to ignore (nohup, a background job of a shell without
        // job control) stays ignored.
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            ::sigaction(s, &action, nullptr);
        }
    }
    installed = true;
}

} // namespace

InterruptCleanup::Hold::Hold() {
    const sigset_t set = handledSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

InterruptCleanup::Hold::~Hold() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int InterruptCleanup::add(const char* path) {
    const Hold hold;
    if (std::strlen(path) >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (!used[i].load()) {
            std::strcpy(paths[i], path);
            used[i].store(true);
            if (!installed) {
                install();
            }
            return i;
        }
    }
    return -1;
}

void InterruptCleanup::release(int slot) {
    if (slot >= 0 && slot < kSlots) {
        used[slot].store(false);
    }
}

} // namespace plughost::render::output
