// Shared by the drawing-module tests: the built qoguitools plug-in (loaded once per suite,
// tests/support/PluginSuite.h), a UI loop per test (so the modules' timer lands on a context of
// the test's own), and a small model of the pictures the modules should paint.
#pragma once

#include "host/gui/DrawnModule.h"
#include "host/gui/UiLoop.h"
#include "host/newer/NewerPlugin.h"
#include "tests/support/PluginSuite.h"

#if !defined(_WIN32)
#include <glib.h>
#endif
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace animated_test {

inline const std::u16string kTransparency = u"SE Test Transparency";
inline const std::u16string kToss = u"My QO Toss Anim";

enum Pin : int32_t {
    PIN_RATE = 0,
    PIN_ARC_START = 1,
    PIN_ARC_LENGTH = 2,
    PIN_PEN_WIDTH = 100,
    PIN_RED = 101,
    PIN_GREEN = 102,
    PIN_BLUE = 103,
};

class AnimatedTest : public testsupport::PluginSuite<plughost::newer::NewerPlugin, "qoguitools"> {
protected:
    std::unique_ptr<plughost::gui::DrawnModule> make(const std::u16string& id) {
        std::string error;
        auto module = plughost::gui::DrawnModule::create(plugin(), id, error);
        EXPECT_NE(module, nullptr) << error;
        return module;
    }

#if !defined(_WIN32)
    // Linux only (GLib main context sources, see SharedTimerTest).
    // Returned by periodOfOnlySource when the moments around the change leave more than one whole
    // millisecond possible.
    static constexpr int32_t kAmbiguous = -2;

    // Attaches the module and returns the period of the one timer source that runs afterwards,
    // in whole milliseconds (see measurePeriod).
    int32_t attachAndMeasurePeriod(plughost::gui::DrawnModule& module) {
        return measurePeriod([&] { module.graphics()->OnAttach(); },
                             [&] { module.graphics()->OnDetach(); });
    }

    // The period, in whole milliseconds, of the one timer source that `change` (re)creates, from
    // the source's expiry time and the moments around the call; -1 when there is not exactly one
    // source. A call that takes a millisecond or more (a cold path under qemu-i386, a loaded
    // machine) leaves the period ambiguous: `undo` restores the state before the change and the
    // change is measured again.
    template <typename Change, typename Undo> int32_t measurePeriod(Change change, Undo undo) {
        int32_t period = kAmbiguous;
        for (int attempt = 0; attempt < 10 && period == kAmbiguous; ++attempt) {
            if (attempt > 0) {
                undo();
            }
            const int64_t before = g_get_monotonic_time();
            change();
            const int64_t after = g_get_monotonic_time();
            period = periodOfOnlySource(before, after);
        }
        return period;
    }

    int32_t periodOfOnlySource(int64_t before, int64_t after) {
        const auto sources = loop_.liveSources();
        if (sources.size() != 1) {
            return -1;
        }
        const int64_t longest = sources[0].readyTimeUs - before;
        const int64_t shortest = sources[0].readyTimeUs - after;
        // The source was created between before and after: its period lies in
        // [shortest, longest]; report it when that holds exactly one whole millisecond.
        const int64_t ms = (longest / 1000) * 1000;
        const bool one = ms >= shortest && ms - 1000 < shortest;
        return one ? static_cast<int32_t>(ms / 1000) : kAmbiguous;
    }
#endif

    plughost::gui::UiLoop loop_; // outlives every module a test creates
};

// The arc the transparency module should draw: the ellipse inscribed in the placed rectangle inset
// by the pen width, between two angles seen from its centre (clockwise, y down).
struct ArcModel {
    double cx, cy, a, b;
    double startDegrees, sweepDegrees;

    struct Point {
        double x, y;
    };
    Point at(double degrees) const {
        const double r = degrees * M_PI / 180.0;
        const double t = std::atan2(a * std::sin(r), b * std::cos(r));
        return {cx + a * std::cos(t), cy + b * std::sin(t)};
    }
    // The arc sampled densely, for distance(): computed once per arc, since the trigonometry per
    // painted pixel is what made the test slow (minutes under qemu-i386, whose x87 is emulated).
    std::vector<Point> samples() const {
        const int steps = 1000; // under 0.3 px apart on these arcs
        std::vector<Point> points;
        for (int i = 0; i <= steps; ++i) {
            points.push_back(at(startDegrees + sweepDegrees * i / steps));
        }
        return points;
    }
    // Distance from (x, y) to the arc given by its samples.
    static double distance(const std::vector<Point>& samples, double x, double y) {
        double best = 1e18;
        for (const Point& p : samples) {
            best = std::min(best, (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y));
        }
        return std::sqrt(best);
    }
};

} // namespace animated_test
