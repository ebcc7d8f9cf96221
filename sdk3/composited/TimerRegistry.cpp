#include "sdk3/composited/TimerRegistry.h"

#include "sdk3/composited/TimerClient.h"

#include <algorithm>

namespace mp {
namespace {

void onTimerExpiry() {
    TimerRegistry::instance().tick();
}

} // namespace

TimerRegistry& TimerRegistry::instance() {
    static TimerRegistry registry;
    return registry;
}

TimerRegistry::~TimerRegistry() {
    killTimer();
}

bool TimerRegistry::contains(const TimerClient* client) const {
    return std::find(clients.begin(), clients.end(), client) != clients.end();
}

void TimerRegistry::startTimer() {
    // A failed start records 0: no ticks until the next SetPeriod or first Add.
    timerId =
        plugkit::startUiTimer(static_cast<uint32_t>(std::max<int32_t>(period_, 0)), onTimerExpiry);
}

// Stops the recorded timer; the id stays recorded (the platform ignores a stale id).
void TimerRegistry::killTimer() {
    plugkit::stopUiTimer(timerId);
}

void TimerRegistry::Add(TimerClient* client) {
    if (client == nullptr || contains(client)) {
        return;
    }
    clients.push_back(client);
    if (clients.size() != 1) {
        return;
    }
    if (timerId != 0) {
        killTimer();
        timerId = 0;
    }
    startTimer();
}

void TimerRegistry::removeAt(std::size_t index) {
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
    if (clients.empty()) {
        killTimer();
    }
}

void TimerRegistry::Remove(TimerClient* client) {
    const auto found = std::find(clients.begin(), clients.end(), client);
    if (found == clients.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(found - clients.begin());
    if (ticking_) {
        // Keep the walk on the entry that follows the one being ticked.
        if (index < cursor_) {
            --cursor_;
        } else if (index == cursor_) {
            cursorRemoved_ = true;
        }
    }
    removeAt(index);
}

void TimerRegistry::SetPeriod(int32_t milliseconds) {
    period_ = milliseconds;
    if (timerId != 0) {
        killTimer();
        timerId = 0;
    }
    if (!clients.empty()) {
        startTimer();
    }
}

void TimerRegistry::tick() {
    if (ticking_) {
        return; // a tick delivered from inside a client's OnTimer: the walk in progress covers it
    }
    ticking_ = true;
    cursor_ = 0;
    while (cursor_ < clients.size()) {
        cursorRemoved_ = false;
        TimerClient* client = clients[cursor_];
        const bool keep = client->OnTimer();
        if (cursorRemoved_) {
            continue; // the client left (or was destroyed) during its call; its successor is next
        }
        if (keep) {
            ++cursor_;
        } else {
            removeAt(cursor_);
        }
    }
    ticking_ = false;
}

} // namespace mp
