// Linux: the desktop's default handler is reached through xdg-open, started with posix_spawnp and
// the path as its single argument. No shell ever sees the path, so blanks, quotes, ";" or "$()" in
// a name are just characters of the name.
#include "platform/OpenWithDefaultHandler.h"

#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// File names on Linux are bytes; the desktop expects UTF-8. A lone surrogate cannot be encoded and
// becomes U+FFFD.
std::string toUtf8(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        uint32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// xdg-open reads every argument that starts with "-" as an option and has no "--" to end the
// options (it refuses "--" as an unknown option). A relative name such as "-x.txt" is therefore
// handed over as "./-x.txt": the same file, but no longer an option. Absolute paths and URLs never
// start with "-", so they pass unchanged.
std::string asOperand(std::string path) {
    if (!path.empty() && path[0] == '-') {
        path.insert(0, "./");
    }
    return path;
}

// Waits for one child so that it does not stay behind as a zombie; runs on its own thread, so the
// UI thread never waits for the handler.
void* reapChild(void* arg) {
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(arg));
    while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
    }
    return nullptr;
}

// A reaper thread runs code of this library, possibly long after the call (xdg-open may wait for
// the application it starts). Once one exists the library must stay mapped until the process ends,
// even if the host unloads it: take a reference that is never given back and mark it not
// deletable.
void keepLibraryLoaded() {
    static bool pinned = false; // UI thread only
    if (pinned) {
        return;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&reapChild), &info) != 0 && info.dli_fname != nullptr) {
        pinned = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }
}

void reapInBackground(pid_t pid) {
    keepLibraryLoaded();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    // The reaper takes no signals meant for the host: it starts with every signal blocked.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attr, reapChild,
                                      reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attr);
    if (failed != 0) {
        waitpid(pid, nullptr, WNOHANG); // best effort without blocking
    }
}

} // namespace

void openWithDefaultHandler(const char16_t* path) {
    if (path == nullptr) {
        return;
    }
    std::string operand = asOperand(toUtf8(path));
    char program[] = "xdg-open";
    char* argv[] = {program, operand.data(), nullptr};

    // The handler is a program of its own, not part of the host: it starts with no blocked
    // signals, default signal actions and its own session, so the host's signal set-up and
    // terminal do not reach it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (failed == 0) {
        reapInBackground(pid);
    }
}

} // namespace platform
