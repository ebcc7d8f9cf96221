// The library's shared timer from inside, with fake clients: when the timer runs, at which
// period, and the tick's walk over the clients while they come and go.
#include "sdk3/composited/TimerRegistry.h"
#include "sdk3/composited/TimerClient.h"

#include "host/gui/UiLoop.h"

#if !defined(_WIN32)
#include <glib.h>
#endif
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using mp::TimerRegistry;

struct FakeClient : mp::TimerClient {
    explicit FakeClient(std::string name, std::string* log = nullptr)
        : name(std::move(name)), log(log) {}
    bool OnTimer() override {
        ++ticks;
        if (log != nullptr) {
            *log += name;
        }
        return onTick ? onTick() : true;
    }
    std::string name;
    std::string* log;
    int ticks = 0;
    std::function<bool()> onTick;
};

class TimerRegistryTest : public ::testing::Test {
protected:
    TimerRegistry& registry_ = TimerRegistry::instance();
    plughost::gui::UiLoop loop_; // the timer attaches to this test's own context

    void TearDown() override { EXPECT_EQ(registry_.clientCount(), 0u) << "a test left a client"; }

#if !defined(_WIN32)
    std::size_t liveTimers() const {
        return loop_.liveSources().size();
    }
#endif
};

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)

TEST_F(TimerRegistryTest, AddingTheSameClientTwiceStartsOneTimer) {
    FakeClient a("a"), b("b");
    registry_.Add(&a);
    registry_.Add(&a);
    EXPECT_EQ(registry_.clientCount(), 1u);
    const auto first = loop_.liveSources();
    ASSERT_EQ(first.size(), 1u);

    registry_.Add(&b); // a second client shares the running timer
    const auto second = loop_.liveSources();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].id, first[0].id);

    registry_.Remove(&a);
    EXPECT_EQ(liveTimers(), 1u);
    registry_.Remove(&b);
    EXPECT_EQ(liveTimers(), 0u);
    registry_.Remove(&b); // unknown now: nothing
    EXPECT_EQ(registry_.clientCount(), 0u);
}
#endif

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)

TEST_F(TimerRegistryTest, PeriodSetWhileEmptyStartsNothingAndIsUsedByTheNextAdd) {
    registry_.SetPeriod(250);
    EXPECT_EQ(liveTimers(), 0u);
    EXPECT_EQ(registry_.period(), 250);

    FakeClient a("a");
    const int64_t before = g_get_monotonic_time();
    registry_.Add(&a);
    const int64_t after = g_get_monotonic_time();
    const auto sources = loop_.liveSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_GE(sources[0].readyTimeUs, before + 250000);
    EXPECT_LE(sources[0].readyTimeUs, after + 250000);

    // A new period while running replaces the timer; after the last client leaves, the period
    // stays for the next first Add.
    registry_.SetPeriod(40);
    const auto restarted = loop_.liveSources();
    ASSERT_EQ(restarted.size(), 1u);
    EXPECT_NE(restarted[0].id, sources[0].id);
    registry_.Remove(&a);
    EXPECT_EQ(liveTimers(), 0u);
    EXPECT_EQ(registry_.period(), 40);
    registry_.SetPeriod(50);
}
#endif

TEST_F(TimerRegistryTest, TicksArriveThroughTheUiLoopInRegistrationOrder) {
    registry_.SetPeriod(10);
    std::string log;
    FakeClient a("a", &log), b("b", &log);
    registry_.Add(&b);
    registry_.Add(&a);
    EXPECT_TRUE(loop_.runUntil([&] { return a.ticks >= 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(log.substr(0, 6), "bababa");
    registry_.Remove(&a);
    registry_.Remove(&b);
    registry_.SetPeriod(50);
}

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)
// One tick visits every client once in order; a client answering false is dropped in place and
// the ones after it still get their call.
TEST_F(TimerRegistryTest, ClientAnsweringFalseIsDroppedMidTickAndTheRestStillTick) {
    std::string log;
    FakeClient a("a", &log), b("b", &log), c("c", &log);
    b.onTick = [] { return false; };
    for (FakeClient* client : {&a, &b, &c}) {
        registry_.Add(client);
    }
    registry_.tick();
    EXPECT_EQ(log, "abc");
    EXPECT_FALSE(registry_.contains(&b));
    EXPECT_EQ(liveTimers(), 1u);
    registry_.tick();
    EXPECT_EQ(log, "abcac");

    // The last ones answering false stop the timer; the period is kept.
    const int32_t period = registry_.period();
    a.onTick = c.onTick = [] { return false; };
    registry_.tick();
    EXPECT_EQ(log, "abcacac");
    EXPECT_EQ(registry_.clientCount(), 0u);
    EXPECT_EQ(liveTimers(), 0u);
    EXPECT_EQ(registry_.period(), period);
}
#endif

// Clients leaving during somebody's OnTimer: the walk neither skips nor repeats anyone still
// registered, and never touches a client that is gone.
TEST_F(TimerRegistryTest, ClientsLeavingDuringATickAreNeitherSkippedNorRevisited) {
    struct Case {
        const char* what;
        std::function<void(FakeClient& a, FakeClient& b, std::unique_ptr<FakeClient>& c)> during;
        const char* wantLog;
        std::size_t wantLeft;
    };
    const Case cases[] = {
        {"b removes itself",
         [](FakeClient&, FakeClient& b, auto&) { TimerRegistry::instance().Remove(&b); }, "abcd",
         3},
        {"b removes a (earlier)",
         [](FakeClient& a, FakeClient&, auto&) { TimerRegistry::instance().Remove(&a); }, "abcd",
         3},
        {"b removes c (later)",
         [](FakeClient&, FakeClient&, auto& c) { TimerRegistry::instance().Remove(c.get()); },
         "abd", 3},
        {"b destroys c", [](FakeClient&, FakeClient&, auto& c) { c.reset(); }, "abd", 3},
    };
    for (const Case& k : cases) {
        std::string log;
        FakeClient a("a", &log), b("b", &log);
        auto c = std::make_unique<FakeClient>("c", &log);
        FakeClient d("d", &log);
        b.onTick = [&] {
            k.during(a, b, c);
            return true;
        };
        for (FakeClient* client : {&a, &b, c.get(), &d}) {
            registry_.Add(client);
        }
        registry_.tick();
        EXPECT_EQ(log, k.wantLog) << k.what;
        EXPECT_EQ(registry_.clientCount(), k.wantLeft) << k.what;
        for (FakeClient* client : {&a, &b, c.get(), &d}) {
            registry_.Remove(client);
        }
    }
}

TEST_F(TimerRegistryTest, ClientDestroyingItselfInItsOwnTickIsForgotten) {
    std::string log;
    FakeClient a("a", &log);
    auto* self = new FakeClient("s", &log);
    FakeClient z("z", &log);
    self->onTick = [self] {
        delete self;  // the destructor leaves the registry
        return false; // not acted on: the client is already gone
    };
    registry_.Add(&a);
    registry_.Add(self);
    registry_.Add(&z);
    registry_.tick();
    EXPECT_EQ(log, "asz");
    EXPECT_EQ(registry_.clientCount(), 2u);
    registry_.Remove(&a);
    registry_.Remove(&z);
}

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)

TEST_F(TimerRegistryTest, DestroyingTheLastClientStopsTheTimer) {
    {
        FakeClient a("a");
        registry_.Add(&a);
        EXPECT_EQ(liveTimers(), 1u);
    }
    EXPECT_EQ(registry_.clientCount(), 0u);
    EXPECT_EQ(liveTimers(), 0u);
}
#endif

} // namespace
