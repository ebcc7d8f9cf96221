// Windows: each timer is a thread timer (SetTimer without a window), so its ticks are delivered by
// the message loop of the thread that started it, as WM_TIMER messages that the loop's
// DispatchMessage turns into a call of our timer routine.
//
// The system hands out thread-timer ids and reuses them once a timer is killed, so an id that a
// caller kept after stopping its timer may by then belong to another timer of the same thread
// (the host's or another plug-in's). Only ids that this library started and has not stopped yet
// are ever passed to KillTimer.
#include "platform/UiTimer.h"

#include <windows.h>

#include <map>

namespace plugkit {
namespace {

// The live timers of this library and the routine each one calls. Allocated with the first timer
// and freed with the last, so nothing is left behind when the library is unloaded.
using TimerTable = std::map<UINT_PTR, UiTimerTick>;
TimerTable* table = nullptr;

void CALLBACK onExpiry(HWND, UINT, UINT_PTR id, DWORD) {
    if (table == nullptr) {
        return;
    }
    const auto found = table->find(id);
    if (found == table->end()) {
        return; // a tick of a timer that was stopped while its message was on its way
    }
    const UiTimerTick tick = found->second;
    tick(); // may stop this very timer (and free the table): nothing of it is used afterwards
}

} // namespace

UiTimerId startUiTimer(uint32_t periodMs, UiTimerTick tick) {
    if (tick == nullptr) {
        return 0;
    }
    // The system keeps the period within USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM itself.
    const UINT_PTR id = SetTimer(nullptr, 0, periodMs, onExpiry);
    if (id == 0) {
        return 0;
    }
    if (table == nullptr) {
        table = new TimerTable;
    }
    (*table)[id] = tick;
    return static_cast<UiTimerId>(id);
}

void stopUiTimer(UiTimerId id) {
    if (table == nullptr) {
        return;
    }
    const auto found = table->find(static_cast<UINT_PTR>(id));
    if (found == table->end()) {
        return; // not ours, or already stopped
    }
    table->erase(found);
    if (table->empty()) {
        delete table;
        table = nullptr;
    }
    KillTimer(nullptr, static_cast<UINT_PTR>(id));
}

} // namespace plugkit
