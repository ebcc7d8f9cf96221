// A mix-in for modules that animate: every registered client shares the library's one periodic
// timer (TimerRegistry) and gets OnTimer at each tick on the user-interface thread.
#pragma once

namespace mp {

class TimerClient {
public:
    TimerClient() = default;
    TimerClient(const TimerClient&) = delete;
    TimerClient& operator=(const TimerClient&) = delete;

    // Leaves the timer, so a module destroyed without OnDetach stops getting ticks.
    virtual ~TimerClient();
    // [UI thread] One tick. true keeps the client registered; false drops it.
    virtual bool OnTimer() = 0;
};

} // namespace mp
