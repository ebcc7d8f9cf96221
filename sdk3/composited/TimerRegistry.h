// The library's one animation timer, shared by every TimerClient. The timer runs exactly while at
// least one client is registered; its period is shared too (the last SetPeriod wins) and is kept
// while no client is registered. Used only on the user-interface thread, so there is no lock.
#pragma once

#include "platform/UiTimer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mp {

class TimerClient;

class TimerRegistry {
public:
    // The library's registry, created on first use and destroyed when the library is unloaded.
    static TimerRegistry& instance();

    // Registers a client (a second Add of the same client does nothing). The first client
    // starts the timer.
    void Add(TimerClient* client);
    // Unregisters a client; the last one out stops the timer. Unknown clients: nothing. Safe
    // during a tick, also for the client being ticked.
    void Remove(TimerClient* client);
    // Sets the period in milliseconds, restarting a running timer with it.
    void SetPeriod(int32_t milliseconds);

    int32_t period() const { return period_; }
    std::size_t clientCount() const { return clients.size(); }
    bool contains(const TimerClient* client) const;

    // The timer routine: every client's OnTimer in registration order; a client answering false
    // is dropped and the ones after it still get their call.
    void tick();

    TimerRegistry(const TimerRegistry&) = delete;
    TimerRegistry& operator=(const TimerRegistry&) = delete;

private:
    TimerRegistry() = default;
    ~TimerRegistry(); // library unload: stops the timer

    void startTimer();
    void killTimer();
    void removeAt(std::size_t index);

    int32_t period_ = 50;
    std::vector<TimerClient*> clients; // registration order, no duplicates
    plugkit::UiTimerId timerId = 0;    // 0 when none has been recorded

    // The walk of the tick in progress: the entry being ticked, and whether it left the list
    // while its OnTimer ran.
    bool ticking_ = false;
    std::size_t cursor_ = 0;
    bool cursorRemoved_ = false;
};

} // namespace mp
