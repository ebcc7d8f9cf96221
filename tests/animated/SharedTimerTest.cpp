// The animated modules' repaint ticks through the built plug-in: one timer for the library, the
// rate pin setting its period, and a redraw request per attached module per tick.
#include "AnimatedFixture.h"

#include <limits>

using namespace animated_test;

class SharedTimerTest : public AnimatedTest {};

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)
// Pin 0 (repaints per second) -> timer period in ms: 1000 / rate truncated, kept in 10..1000.
TEST_F(SharedTimerTest, RatePinSetsTheTimerPeriod) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate;
        int32_t periodMs;
    };
    const Case cases[] = {
        {20.0f, 50}, {3.0f, 333}, {0.5f, 1000}, {150.0f, 10},
        {0.0f, 10},  {7.0f, 142}, {1.0f, 1000}, {0.9f, 1000},
        {-4.0f, 10}, {inf, 10},   {-inf, 10},   {std::numeric_limits<float>::quiet_NaN(), 10},
    };
    for (const std::u16string& id : {kTransparency, kToss}) {
        for (const Case& c : cases) {
            auto module = make(id);
            ASSERT_NE(module, nullptr);
            module->reportFloat(PIN_RATE, c.rate); // no client yet: nothing starts
            EXPECT_TRUE(loop_.liveSources().empty());
            EXPECT_EQ(attachAndMeasurePeriod(*module), c.periodMs) << "rate " << c.rate;
            module->graphics()->OnDetach();
        }
    }
}
#endif

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)

TEST_F(SharedTimerTest, TwoAttachedModulesShareOneTimerUntilBothDetach) {
    auto arc = make(kTransparency);
    auto toss = make(kToss);
    ASSERT_TRUE(arc && toss);
    arc->graphics()->OnAttach();
    const auto first = loop_.liveSources();
    ASSERT_EQ(first.size(), 1u);
    toss->graphics()->OnAttach();
    arc->graphics()->OnAttach(); // again: still registered once
    const auto shared = loop_.liveSources();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].id, first[0].id);

    arc->graphics()->OnDetach();
    EXPECT_EQ(loop_.liveSources().size(), 1u);
    toss->graphics()->OnDetach();
    EXPECT_TRUE(loop_.liveSources().empty());
    toss->graphics()->OnDetach(); // not registered any more: nothing
    EXPECT_TRUE(loop_.liveSources().empty());
}
#endif

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)

TEST_F(SharedTimerTest, EitherModulesRatePinChangesThePeriodForBoth) {
    auto arc = make(kTransparency);
    auto toss = make(kToss);
    ASSERT_TRUE(arc && toss);
    arc->reportFloat(PIN_RATE, 20.0f);
    arc->graphics()->OnAttach();
    toss->graphics()->OnAttach();

    struct Step {
        plughost::gui::DrawnModule* module;
        float rate;
        int32_t periodMs;
    };
    const Step steps[] = {{arc.get(), 3.0f, 333}, {toss.get(), 150.0f, 10}, {arc.get(), 2.0f, 500}};
    float previous = 20.0f;
    for (const Step& s : steps) {
        EXPECT_EQ(measurePeriod([&] { s.module->reportFloat(PIN_RATE, s.rate); },
                                [&] { s.module->reportFloat(PIN_RATE, previous); }),
                  s.periodMs)
            << "rate " << s.rate;
        previous = s.rate;
    }
    arc->graphics()->OnDetach();
    toss->graphics()->OnDetach();
}
#endif

// Each tick asks the host to redraw the whole area of every attached module once.
TEST_F(SharedTimerTest, EachTickRequestsOneWholeAreaRedrawPerAttachedModule) {
    auto arc = make(kTransparency);
    auto toss = make(kToss);
    ASSERT_TRUE(arc && toss);
    arc->reportFloat(PIN_RATE, 100.0f); // 10 ms
    plughost::gui::DrawingHost& a = arc->drawingHost();
    plughost::gui::DrawingHost& t = toss->drawingHost();

    loop_.runFor(std::chrono::milliseconds(40)); // not attached: no ticks
    EXPECT_EQ(a.redrawRequests(), 0);

    arc->graphics()->OnAttach();
    toss->graphics()->OnAttach();
    ASSERT_TRUE(loop_.runUntil([&] { return a.redrawRequests() >= 5; }, std::chrono::seconds(5)));
    EXPECT_EQ(t.redrawRequests(), a.redrawRequests()) << "both are ticked in the same tick";
    EXPECT_EQ(a.partialRedrawRequests() + t.partialRedrawRequests(), 0);

    arc->graphics()->OnDetach();
    const int32_t arcAtDetach = a.redrawRequests();
    const int32_t tossAtDetach = t.redrawRequests();
    ASSERT_TRUE(loop_.runUntil([&] { return t.redrawRequests() >= tossAtDetach + 3; },
                               std::chrono::seconds(5)));
    EXPECT_EQ(a.redrawRequests(), arcAtDetach);
    toss->graphics()->OnDetach();
}

// Linux only: this looks at the timer sources of the GLib main context, which Windows has no
// counterpart of (a thread's timers cannot be listed). tests/platform covers the Windows timer
// through its ticks.
#if !defined(_WIN32)
// A module destroyed while attached leaves the timer; the last one out stops it.
TEST_F(SharedTimerTest, DestroyingAnAttachedModuleStopsItsTicks) {
    auto arc = make(kTransparency);
    auto toss = make(kToss);
    ASSERT_TRUE(arc && toss);
    arc->reportFloat(PIN_RATE, 100.0f);
    arc->graphics()->OnAttach();
    toss->graphics()->OnAttach();
    arc.reset();
    EXPECT_EQ(loop_.liveSources().size(), 1u);
    const int32_t before = toss->drawingHost().redrawRequests();
    EXPECT_TRUE(loop_.runUntil([&] { return toss->drawingHost().redrawRequests() >= before + 2; },
                               std::chrono::seconds(5)));
    toss.reset();
    EXPECT_TRUE(loop_.liveSources().empty());
}
#endif
