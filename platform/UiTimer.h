// A periodic timer whose ticks arrive on the user-interface thread, the way the host's own
// message loop delivers them (Windows: a thread timer; Linux: a GLib timeout source on the
// thread-default main context, which the host's UI loop iterates).
#pragma once

#include <cstdint>

namespace plugkit {

// 0 means "no timer".
using UiTimerId = uintptr_t;

// The routine a timer calls at each expiry, on the thread that started it.
using UiTimerTick = void (*)();

// Starts a timer that calls tick every periodMs milliseconds until stopped. Returns its id, or 0
// when the system could not start one.
UiTimerId startUiTimer(uint32_t periodMs, UiTimerTick tick);

// Stops the timer. Stopping 0, a timer that was already stopped, or an id never handed out does
// nothing, so a stale id never stops someone else's timer. Safe to call from inside the tick.
void stopUiTimer(UiTimerId id);

} // namespace plugkit
