// Linux: each timer is a GLib timeout source attached to the thread-default main context of the
// thread that starts it. Ids are our own serial numbers, never reused, so stopping a stale id is
// harmless; the live timers are kept in a small table.
#include "platform/UiTimer.h"

#include <glib.h>

#include <map>

namespace plugkit {
namespace {

struct LiveTimer {
    GSource* source;       // our own reference
    GMainContext* context; // kept alive while the timer is, so stopping never finds it freed
};

// The table of live timers. Allocated with the first timer and freed with the last, so nothing
// is left behind (and nothing needs a destructor) when the library is unloaded.
struct TimerTable {
    std::map<UiTimerId, LiveTimer> live;
};
TimerTable* table = nullptr;
UiTimerId lastId = 0; // outlives the table, so an id is never handed out twice

TimerTable& timers() {
    if (table == nullptr) {
        table = new TimerTable;
    }
    return *table;
}

// Periods are kept within the range the Windows thread timer accepts, so both systems tick
// alike: shorter periods run at 10 ms (a 0 ms source would spin the UI loop), longer ones at the
// maximum.
constexpr uint32_t shortestPeriod = 10;
constexpr uint32_t longestPeriod = 0x7FFFFFFF;

gboolean onExpiry(gpointer tick) {
    reinterpret_cast<UiTimerTick>(tick)();
    // The source stays until stopUiTimer destroys it (possibly during this very call).
    return G_SOURCE_CONTINUE;
}

} // namespace

UiTimerId startUiTimer(uint32_t periodMs, UiTimerTick tick) {
    if (tick == nullptr) {
        return 0;
    }
    GMainContext* context = g_main_context_ref_thread_default();
    periodMs = periodMs < shortestPeriod ? shortestPeriod : periodMs;
    periodMs = periodMs > longestPeriod ? longestPeriod : periodMs;
    GSource* source = g_timeout_source_new(periodMs);
    g_source_set_callback(source, onExpiry, reinterpret_cast<gpointer>(tick), nullptr);
    if (g_source_attach(source, context) == 0) {
        g_source_unref(source);
        g_main_context_unref(context);
        return 0;
    }
    TimerTable& t = timers();
    const UiTimerId id = ++lastId;
    t.live.emplace(id, LiveTimer{source, context});
    return id;
}

void stopUiTimer(UiTimerId id) {
    if (table == nullptr) {
        return;
    }
    const auto found = table->live.find(id);
    if (found == table->live.end()) {
        return;
    }
    const LiveTimer timer = found->second;
    table->live.erase(found);
    if (table->live.empty()) {
        delete table;
        table = nullptr;
    }
    g_source_destroy(timer.source);
    g_source_unref(timer.source);
    g_main_context_unref(timer.context);
}

} // namespace plugkit
