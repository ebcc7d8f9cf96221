/*
 * On this platform the loop works with GLib. The constructor creates a context and pushes it as
 * the thread default, so sources the plug-ins attach to the default context land on it. iterate
 * runs one prepare, query, poll, check and dispatch pass with a capped wait, and runUntil repeats
 * it until done() or the deadline. The destructor pops and releases the context.
 */
#include "host/gui/UiLoop.h"

#include <glib.h>

#include <algorithm>

namespace plughost::gui {

UiLoop::UiLoop() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
}

UiLoop::~UiLoop() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

bool UiLoop::iterate(int timeoutMs) {
    // The steps of g_main_context_iteration, with our own cap on the wait: the loop must come back
    // at the caller's deadline even when no source is attached.
    if (!g_main_context_acquire(context_)) {
        // Another thread owns the context, so no wait or dispatch takes place.
        return false;
    }
    gint priority = 0;
    g_main_context_prepare(context_, &priority);
    // Eight poll slots are tried first. When query reports that more are needed, the array grows
    // and the query is repeated.
    std::vector<GPollFD> fds(8);
    gint wait = 0;
    gint needed =
        g_main_context_query(context_, priority, &wait, fds.data(), static_cast<gint>(fds.size()));
    if (needed > static_cast<gint>(fds.size())) {
        fds.resize(static_cast<std::size_t>(needed));
        needed = g_main_context_query(context_, priority, &wait, fds.data(), needed);
    }
    // A wait of -1 (no timeout) or one longer than the cap becomes the cap; a timer due in 50 ms
    // with timeoutMs 20 waits 20.
    if (wait < 0 || wait > timeoutMs) {
        wait = timeoutMs;
    }
    const GPollFunc poll = g_main_context_get_poll_func(context_);
    poll(fds.data(), static_cast<guint>(needed), wait);
    const bool ready = g_main_context_check(context_, priority, fds.data(), needed);
    if (ready) {
        g_main_context_dispatch(context_);
    }
    g_main_context_release(context_);
    return ready;
}

bool UiLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    // The monotonic clock is in microseconds, so a bound of 250 ms adds 250000.
    const int64_t deadline = g_get_monotonic_time() + bound.count() * 1000;
    while (true) {
        if (done && done()) {
            return true;
        }
        const int64_t left = deadline - g_get_monotonic_time();
        if (left <= 0) {
            return false;
        }
        // The remaining time rounds up to whole milliseconds, with a minimum of 1, so 1500 µs left
        // waits 2 ms instead of spinning with zero waits.
        iterate(static_cast<int>(std::max<int64_t>((left + 999) / 1000, 1)));
    }
}

void UiLoop::runFor(std::chrono::milliseconds time) {
    // With no predicate, runUntil can only end at the deadline.
    runUntil(nullptr, time);
}

std::vector<UiLoop::TimerSource> UiLoop::liveSources(uint32_t maxId) const {
    std::vector<TimerSource> found;
    // Only ids up to maxId are examined, so sources with larger ids are not reported.
    for (uint32_t id = 1; id <= maxId; ++id) {
        GSource* source = g_main_context_find_source_by_id(context_, id);
        if (source != nullptr && !g_source_is_destroyed(source)) {
            found.push_back({id, g_source_get_ready_time(source)});
        }
    }
    return found;
}

} // namespace plughost::gui
