// "My QO Increment3" and "My QO Float Incr": one step per release of a button, nothing for any
// other report.
#include "GuiToolsFixture.h"

#include <cmath>
#include <limits>

namespace guitest {
namespace {

using Sends = std::vector<Sent>;

// Pins 1 and 4 change meaning with the module: Increment3 takes a list and a wrap flag, and Float
// Incr takes a limit and a step.
enum : int32_t {
    PIN_VALUE = 0,
    PIN_LIST_OR_LIMIT = 1,
    PIN_UP = 2,
    PIN_DOWN = 3,
    PIN_WRAP_OR_STEP = 4
};

enum class Button { up, down };

// The cases pin down these behaviours. Items without "=" take their index, as in a,b,c. "range
// a,b" steps integers, and a reversed or bare range sends nothing. A value not in the list goes to
// the first item on up or the last on down. In "lo=10,mid,hi=20", 11 steps to 20 on up and 10 on
// down. A duplicated 4 is matched at its last position. An empty list sends nothing.
TEST(ListStepper, StepsThroughTheListValues) {
    struct Case {
        std::u16string list;
        int32_t current;
        uint8_t wrap; // the bool byte on pin 4
        Button button;
        std::vector<int32_t> expected; // the value sent on pin 0, or nothing
    };
    const Button up = Button::up, down = Button::down;
    const Case cases[] = {
        {u"a,b,c", 1, 0, up, {2}},
        {u"a,b,c", 1, 0, down, {0}},
        {u"a,b,c", 2, 0, up, {}}, // stays on the last item
        {u"a,b,c", 2, 1, up, {0}},
        {u"a,b,c", 0, 0, down, {}},
        {u"a,b,c", 0, 1, down, {2}},
        {u"a,b,c", 2, 2, up, {0}}, // any byte but false switches wrapping on
        {u"lo=10,mid,hi=20", 11, 0, up, {20}},
        {u"lo=10,mid,hi=20", 11, 0, down, {10}},
        {u"range 1,5", 5, 1, up, {1}},
        {u"range 1,5", 1, 1, down, {5}},
        {u"range 1,5", 3, 0, up, {4}},
        {u"range 1,5", 3, 0, down, {2}},
        {u"range -3,-1", 9, 0, up, {-3}},
        {u"a,b,c", 7, 0, up, {0}},   // not in the list: first item on up
        {u"a,b,c", 7, 0, down, {2}}, // last item on down
        {u",x", 0, 0, up, {1}},
        {u"p=4,q=2,r=4,s=9", 4, 0, up, {9}}, // after the last 4
        {u"p=4,q=2,r=4,s=9", 9, 0, down, {4}},
        {u"p=4,q=2,r=4,s=9", 2, 0, up, {4}},
        {u"", 0, 0, up, {}},
        {u"", 3, 1, down, {}},
        {u"range 5,1", 0, 1, up, {}},
        {u"range", 0, 1, up, {}},
        {u"range", 4, 1, down, {}},
    };
    for (const Case& c : cases) {
        const std::string list(c.list.begin(), c.list.end());
        SCOPED_TRACE(list + " from " + std::to_string(c.current) +
                     (c.button == up ? " up" : " down") + " wrap " + std::to_string(c.wrap));
        auto gui = create(u"My QO Increment3");
        gui->reportText(PIN_LIST_OR_LIMIT, c.list);
        gui->reportInt(PIN_VALUE, c.current);
        // The raw byte lets case bytes other than 0 or 1 reach the wrap pin.
        gui->reportRaw(PIN_WRAP_OR_STEP, 1, &c.wrap);
        ASSERT_EQ(takeSends(*gui), Sends{}) << "value, list and wrap pins step nothing";

        // A step fires on a release, which is reported as false.
        gui->reportBool(c.button == up ? PIN_UP : PIN_DOWN, false);
        Sends expected;
        for (const int32_t v : c.expected) {
            expected.push_back(sent(PIN_VALUE, v));
        }
        EXPECT_EQ(takeSends(*gui), expected);
    }
}

// A true report and a raw byte 2 both count as presses and step nothing. Each false steps once
// from the default 0, giving 1 and then 2.
TEST(ListStepper, OnlyAReleaseSteps) {
    auto gui = create(u"My QO Increment3");
    gui->reportText(PIN_LIST_OR_LIMIT, u"a,b,c");
    const uint8_t two = 2;
    for (const int32_t button : {PIN_UP, PIN_DOWN}) {
        gui->reportBool(button, true);
        gui->reportRaw(button, 1, &two);
    }
    EXPECT_EQ(takeSends(*gui), Sends{});
    gui->reportBool(PIN_UP, false);
    gui->reportBool(PIN_UP, false);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(PIN_VALUE, 1), sent(PIN_VALUE, 2)}));
}

// Float sums as a 32-bit float.
float plus(float a, float b) {
    // The volatile store forces rounding to a 32-bit float, so expected sums match the module's
    // float arithmetic rather than a wider intermediate.
    volatile float sum = a + b;
    return sum;
}

// Up stops only when the value equals +limit, and down only when it equals −limit. A sum that
// jumps past the limit, such as 0.95 + 0.1, keeps going.
TEST(FloatStepper, StopsOnlyExactlyAtTheLimit) {
    struct Case {
        const char* name;
        float limit;
        float step;
        float start;
        std::vector<Button> presses;
        std::vector<float> expected; // values sent on pin 0
    };
    const Button up = Button::up, down = Button::down;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"lands on the limit and stops", 1.0f, 0.25f, 0.5f, {up, up, up}, {0.75f, 1.0f}},
        {"steps past the limit and goes on",
         1.0f,
         0.1f,
         0.95f,
         {up, up},
         {plus(0.95f, 0.1f), plus(plus(0.95f, 0.1f), 0.1f)}},
        {"stops at -L", 1.0f, 0.25f, -1.0f, {down}, {}},
        {"up from -L", 1.0f, 0.25f, -1.0f, {up}, {-0.75f}},
        {"down to -L, then stops", 1.0f, 0.25f, -0.75f, {down, down}, {-1.0f}},
        {"L = 0 stops both ways at 0", 0.0f, 1.0f, 0.0f, {up, down}, {}},
        {"a NaN limit never stops", nan, 1.0f, 0.0f, {up, up}, {1.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gui = create(u"My QO Float Incr");
        gui->reportFloat(PIN_LIST_OR_LIMIT, c.limit);
        gui->reportFloat(PIN_WRAP_OR_STEP, c.step);
        gui->reportFloat(PIN_VALUE, c.start);
        ASSERT_EQ(takeSends(*gui), Sends{});
        for (const Button b : c.presses) {
            gui->reportBool(b == up ? PIN_UP : PIN_DOWN, false);
        }
        Sends expected;
        for (const float v : c.expected) {
            expected.push_back(sent(PIN_VALUE, v));
        }
        EXPECT_EQ(takeSends(*gui), expected);
    }
}

// The first sum lies between 1 and 1.05, which shows it was neither clamped to the limit of 1 nor
// computed in double.
TEST(FloatStepper, SumsAreThirtyTwoBitAndTheLimitIsNeverAClamp) {
    auto gui = create(u"My QO Float Incr");
    gui->reportFloat(PIN_LIST_OR_LIMIT, 1.0f);
    gui->reportFloat(PIN_WRAP_OR_STEP, 0.1f);
    gui->reportFloat(PIN_VALUE, 0.95f);
    gui->reportBool(PIN_UP, false);
    const float first = gui->floatPin(PIN_VALUE);
    EXPECT_LT(first, 1.05) << "0.95f + 0.1f as a 32-bit float lies just below 1.05";
    EXPECT_GT(first, 1.0f);
    gui->reportBool(PIN_UP, false);
    EXPECT_GT(gui->floatPin(PIN_VALUE), 1.1f);
}

TEST(FloatStepper, NaNValueKeepsBeingSentAndTrueNeverSteps) {
    auto gui = create(u"My QO Float Incr");
    gui->reportFloat(PIN_LIST_OR_LIMIT, 1.0f);
    gui->reportFloat(PIN_WRAP_OR_STEP, 0.5f);
    // True reports are presses, so they never step.
    gui->reportBool(PIN_UP, true);
    gui->reportBool(PIN_DOWN, true);
    EXPECT_EQ(takeSends(*gui), Sends{});

    gui->reportFloat(PIN_VALUE, std::numeric_limits<float>::quiet_NaN());
    gui->reportBool(PIN_UP, false);
    gui->reportBool(PIN_DOWN, false);
    // sendsFor filters to pin 0. It is used because NaN makes an equality check on Sent unusable.
    const auto sends = gui->host().sendsFor(PIN_VALUE);
    ASSERT_EQ(sends.size(), 2u) << "NaN never equals the limit, and a NaN always differs";
    EXPECT_TRUE(std::isnan(sends[0].value.floatValue()));
    EXPECT_TRUE(std::isnan(sends[1].value.floatValue()));
}

} // namespace
} // namespace guitest
