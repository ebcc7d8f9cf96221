// The UI-thread timer of the platform layer and the shared timer registry that runs on it, observed
// through the ticks the host's UI loop delivers (Windows: a thread timer's WM_TIMER messages;
// Linux: a GLib source on the loop's context).
#include "platform/UiTimer.h"
#include "sdk3/composited/TimerClient.h"
#include "sdk3/composited/TimerRegistry.h"

#include "host/gui/UiLoop.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <glib.h>
#endif

#include <chrono>

namespace {

using namespace std::chrono_literals;

int ticksA = 0;
int ticksB = 0;
plugkit::UiTimerId selfStopping = 0;

void tickA() {
    ++ticksA;
}
void tickB() {
    ++ticksB;
}
void tickAndStopSelf() {
    ++ticksA;
    plugkit::stopUiTimer(selfStopping);
}

// A periodic timer of someone else on the same thread (the host's own, say), started with the
// system's own call rather than through the platform layer.
int foreignTicks = 0;

#if defined(_WIN32)
void CALLBACK onForeignTick(HWND, UINT, UINT_PTR, DWORD) {
    ++foreignTicks;
}
#else
gboolean onForeignTick(gpointer) {
    ++foreignTicks;
    return G_SOURCE_CONTINUE;
}
#endif

class ForeignTimer {
public:
    explicit ForeignTimer(unsigned periodMs) {
#if defined(_WIN32)
        id_ = SetTimer(nullptr, 0, periodMs, onForeignTick);
#else
        source_ = g_timeout_source_new(periodMs);
        g_source_set_callback(source_, onForeignTick, nullptr, nullptr);
        g_source_attach(source_, g_main_context_get_thread_default());
#endif
    }
    ~ForeignTimer() {
#if defined(_WIN32)
        KillTimer(nullptr, id_);
#else
        g_source_destroy(source_);
        g_source_unref(source_);
#endif
    }
    ForeignTimer(const ForeignTimer&) = delete;
    ForeignTimer& operator=(const ForeignTimer&) = delete;

private:
#if defined(_WIN32)
    UINT_PTR id_ = 0;
#else
    GSource* source_ = nullptr;
#endif
};

class UiTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ticksA = ticksB = 0;
        foreignTicks = 0;
    }
    plughost::gui::UiLoop loop_;
};

TEST_F(UiTimerTest, TicksArriveThroughTheUiLoopUntilStopped) {
    const plugkit::UiTimerId id = plugkit::startUiTimer(10, tickA);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ticksA, 0) << "ticks only arrive through the loop";
    EXPECT_TRUE(loop_.runUntil([] { return ticksA >= 3; }, 5s));
    plugkit::stopUiTimer(id);
    const int stoppedAt = ticksA;
    loop_.runFor(80ms);
    EXPECT_EQ(ticksA, stoppedAt);
    plugkit::stopUiTimer(id); // a second stop does nothing
}

TEST_F(UiTimerTest, TwoTimersTickIndependently) {
    const plugkit::UiTimerId a = plugkit::startUiTimer(10, tickA);
    const plugkit::UiTimerId b = plugkit::startUiTimer(10, tickB);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(loop_.runUntil([] { return ticksA >= 2 && ticksB >= 2; }, 5s));
    plugkit::stopUiTimer(a);
    const int aStopped = ticksA;
    const int bBefore = ticksB;
    EXPECT_TRUE(loop_.runUntil([&] { return ticksB >= bBefore + 3; }, 5s));
    EXPECT_EQ(ticksA, aStopped);
    plugkit::stopUiTimer(b);
}

TEST_F(UiTimerTest, StoppingFromInsideTheTickEndsTheTicks) {
    selfStopping = plugkit::startUiTimer(10, tickAndStopSelf);
    ASSERT_NE(selfStopping, 0u);
    EXPECT_TRUE(loop_.runUntil([] { return ticksA >= 1; }, 5s));
    loop_.runFor(80ms);
    EXPECT_EQ(ticksA, 1);
}

// The system may hand a stopped timer's id to the next timer of the thread. Stopping the old id
// again (or an id never handed out) must leave that other timer running.
TEST_F(UiTimerTest, StaleOrUnknownIdNeverStopsSomeoneElsesTimer) {
    const plugkit::UiTimerId ours = plugkit::startUiTimer(10, tickA);
    ASSERT_NE(ours, 0u);
    plugkit::stopUiTimer(ours);
    ForeignTimer foreign(10);
    plugkit::stopUiTimer(ours);
    for (plugkit::UiTimerId id = 1; id < 64; ++id) {
        plugkit::stopUiTimer(id);
    }
    EXPECT_TRUE(loop_.runUntil([] { return foreignTicks >= 3; }, 5s));
    EXPECT_EQ(ticksA, 0);
}

struct CountingClient : mp::TimerClient {
    bool OnTimer() override {
        ++ticks;
        return true;
    }
    int ticks = 0;
};

// The registry keeps the id of the timer it stopped when its last client left, and stops that id
// again when the next first client comes or the period changes. By then the id may belong to
// another timer of the thread, which must keep running.
TEST_F(UiTimerTest, RegistryNeverStopsAForeignTimerThroughItsRecordedId) {
    mp::TimerRegistry& registry = mp::TimerRegistry::instance();
    registry.SetPeriod(10);
    CountingClient client;
    registry.Add(&client);
    EXPECT_TRUE(loop_.runUntil([&] { return client.ticks >= 2; }, 5s));
    registry.Remove(&client); // the timer stops; its id stays recorded
    const int leftAt = client.ticks;

    ForeignTimer foreign(10);
    registry.SetPeriod(20); // stops the recorded id again; no client, so nothing starts
    loop_.runFor(60ms);
    EXPECT_EQ(client.ticks, leftAt);
    registry.Add(&client); // a first client again: the timer restarts
    EXPECT_TRUE(
        loop_.runUntil([&] { return client.ticks >= leftAt + 3 && foreignTicks >= 3; }, 5s));
    const int foreignBefore = foreignTicks;
    registry.Remove(&client);
    EXPECT_TRUE(loop_.runUntil([&] { return foreignTicks >= foreignBefore + 3; }, 5s))
        << "the foreign timer was stopped";
    registry.SetPeriod(50);
}

// With no client the registry starts nothing, whatever the period; the first Add runs the timer
// at the period last set, and no tick comes before that period has passed.
TEST_F(UiTimerTest, RegistryTicksOnlyWhileAClientIsRegistered) {
    mp::TimerRegistry& registry = mp::TimerRegistry::instance();
    CountingClient client;
    registry.SetPeriod(10);
    loop_.runFor(60ms);
    EXPECT_EQ(client.ticks, 0);

    registry.SetPeriod(400);
    const auto added = std::chrono::steady_clock::now();
    registry.Add(&client);
    ASSERT_TRUE(loop_.runUntil([&] { return client.ticks >= 1; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - added, 390ms);
    registry.Remove(&client);
    const int leftAt = client.ticks;
    loop_.runFor(500ms);
    EXPECT_EQ(client.ticks, leftAt);
    registry.SetPeriod(50);
}

} // namespace
