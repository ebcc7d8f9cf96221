// Windows: the plug-ins' thread timers are WM_TIMER messages of this thread's queue. The loop waits
// for input with MsgWaitForMultipleObjectsEx and dispatches every message that is there, so a
// timer's routine runs on this thread between host calls, as in the real host's message loop.
#include "host/gui/UiLoop.h"

#include <windows.h>

#include <algorithm>

namespace plughost::gui {

UiLoop::UiLoop() {
    // Makes sure the thread has a message queue before the first timer is started.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

UiLoop::~UiLoop() = default;

bool UiLoop::iterate(int timeoutMs) {
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::max(timeoutMs, 0)), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    bool dispatched = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        dispatched = true;
    }
    return dispatched;
}

bool UiLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (done && done()) {
            return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        iterate(static_cast<int>(std::max<int64_t>(left.count(), 1)));
    }
}

void UiLoop::runFor(std::chrono::milliseconds time) {
    runUntil(nullptr, time);
}

} // namespace plughost::gui
