// The host's user-interface loop. On Linux the plug-ins' timers are GLib sources on the thread's
// default main context; a UiLoop gives the thread a fresh context of its own for its lifetime and
// dispatches whatever becomes ready on it, so ticks arrive on this thread between host calls,
// as the real host's message loop delivers them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#if !defined(_WIN32)
typedef struct _GMainContext GMainContext;
#endif

namespace plughost::gui {

class UiLoop {
public:
    // Pushes a new main context as this thread's default. Create and destroy on the same thread;
    // loops nest like scopes.
    UiLoop();
    ~UiLoop(); // pops the context; sources still attached to it never run again
    UiLoop(const UiLoop&) = delete;
    UiLoop& operator=(const UiLoop&) = delete;

    // Dispatches ready sources until done() answers true or bound has passed (done is asked
    // before waiting and after every dispatch). Returns whether done() answered true.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // Dispatches ready sources for the given time.
    void runFor(std::chrono::milliseconds time);

#if !defined(_WIN32)
    // A timer source attached to this loop's context: its GLib id and when it next expires.
    struct TimerSource {
        uint32_t id;
        int64_t readyTimeUs; // g_get_monotonic_time() clock
    };
    // Every live source on this context (the loop adds none of its own, so these are the
    // plug-ins' timers), in the order they were attached. Looks at the first maxId ids.
    std::vector<TimerSource> liveSources(uint32_t maxId = 4096) const;

    GMainContext* context() const {
        return context_;
    }
#endif

private:
    // One pass: wait at most timeoutMs for a source to become ready, then dispatch. Returns
    // whether anything was dispatched.
    bool iterate(int timeoutMs);

#if defined(_WIN32)
    // Windows: the plug-ins' thread timers post WM_TIMER messages to this thread's queue; the loop
    // dispatches the thread's messages (see win32/UiLoop.cpp).
#else
    GMainContext* context_;
#endif
};

} // namespace plughost::gui
