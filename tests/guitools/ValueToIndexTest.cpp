// Value-to-index controls: table look-ups in both directions with their no-match index, the
// tempo-synchronised rate, Int Scaller and Selectable Int to Bool.
#include "GuiToolsFixture.h"

#include <array>
#include <cmath>
#include <limits>

namespace guitest {
namespace {

using Sends = std::vector<Sent>;

enum : int32_t { pinValue = 0, pinIndex = 1, pinFirstEntry = 2 };

TEST(ValueToIndex, OctCtrlSendsTheNoMatchIndexFirstThenTheMatch) {
    auto gui = create(u"ZOR Oct Ctrl");
    gui->reportInt(pinIndex, 2); // value 0.0, which pin 0 already holds: nothing sent
    ASSERT_EQ(takeSends(*gui), Sends{});
    gui->reportFloat(pinValue, 1.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(pinIndex, 5), sent(pinIndex, 3)}));
}

TEST(ValueToIndex, OctCtrlHoldingTheNoMatchIndex) {
    auto gui = create(u"ZOR Oct Ctrl");
    gui->reportInt(pinIndex, 5); // invalid: writes 5, which it holds already
    ASSERT_EQ(takeSends(*gui), Sends{});
    gui->reportFloat(pinValue, 0.5f);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "no match while the index holds 5";
    gui->reportFloat(pinValue, -2.0f);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 0)}) << "only the found index";
    gui->reportInt(pinIndex, 7);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 5)}) << "pin 0 stays as it is";
    EXPECT_EQ(gui->floatPin(pinValue), -2.0f);
}

// Each fixed table, entry by entry in both directions.
TEST(ValueToIndex, FixedTables) {
    struct Table {
        std::u16string id;
        std::vector<float> entries;
    };
    const Table tables[] = {
        {u"My ZOR Pan Ctrl", {-5.0f, 0.0f, 5.0f}},
        {u"ZOR Oct Ctrl", {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}},
    };
    for (const Table& t : tables) {
        const int32_t noMatch = static_cast<int32_t>(t.entries.size());
        SCOPED_TRACE(std::string(t.id.begin(), t.id.end()));
        for (int32_t i = 0; i < noMatch; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            auto gui = create(t.id);
            gui->reportFloat(pinValue, 123.0f); // not in the table: index 0 -> no-match
            takeSends(*gui);
            gui->reportInt(pinIndex, i);
            EXPECT_EQ(takeSends(*gui), Sends{sent(pinValue, t.entries[i])});

            gui->reportInt(pinIndex, noMatch); // hold the no-match index: one send for a match
            gui->reportFloat(pinValue, t.entries[i]);
            EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, i)});
        }
        auto gui = create(t.id);
        for (const int32_t bad : {-1, noMatch + 1, std::numeric_limits<int32_t>::min()}) {
            gui->reportInt(pinIndex, 1);
            takeSends(*gui);
            gui->reportInt(pinIndex, bad);
            EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, noMatch)}) << bad;
        }
    }
}

TEST(ValueToIndex, PanCtrl) {
    auto gui = create(u"My ZOR Pan Ctrl");
    gui->reportFloat(pinValue, 5.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(pinIndex, 3), sent(pinIndex, 2)}));
    gui->reportInt(pinIndex, 1);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinValue, 0.0f)});
    gui->reportFloat(pinValue, 4.9f);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 3)});
    gui->reportInt(pinIndex, 3);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "index 3 changes nothing";
    gui->reportFloat(pinValue, -0.0f);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 1)}) << "-0 equals the entry 0";
}

void setEntries(GuiModuleDriver& gui, const std::vector<float>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        gui.reportFloat(pinFirstEntry + static_cast<int32_t>(i), entries[i]);
    }
    EXPECT_EQ(takeSends(gui), Sends{}) << "table pins react to nothing";
}

TEST(ValueToIndex, RCtrlFirstMatchWins) {
    auto gui = create(u"My ZOR RCtrl");
    setEntries(*gui, {0.5f, 1.0f, 2.0f, 2.0f, 4.0f, 8.0f});
    gui->reportFloat(pinValue, 2.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(pinIndex, 6), sent(pinIndex, 2)}));
    gui->reportInt(pinIndex, 5);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinValue, 8.0f)});
    gui->reportInt(pinIndex, -1);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 6)});
    gui->reportFloat(pinValue, 3.0f);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "no match while holding 6: nothing";
    gui->reportFloat(pinValue, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(takeSends(*gui), Sends{}) << "NaN matches no entry, not even a NaN";
}

TEST(ValueToIndex, RCtrl9UsesNineEntries) {
    auto gui = create(u"My ZOR RCtrl9");
    setEntries(*gui, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    gui->reportFloat(pinValue, 9.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(pinIndex, 9), sent(pinIndex, 8)}));
    gui->reportInt(pinIndex, 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinValue, 1.0f)});
    gui->reportInt(pinIndex, 9);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "9 is the no-match index, held already";
    gui->reportInt(pinIndex, 10);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 9)});
}

enum : int32_t { pinRate = 0, pinFirstDivisor = 2, pinTempo = 12 };

TEST(ValueToIndex, RCtrlSyncRate) {
    auto gui = create(u"My ZOR RCtrlSync");
    gui->reportFloat(pinTempo, 120.0f);
    gui->reportFloat(pinFirstDivisor, 4.0f);
    gui->reportFloat(pinFirstDivisor + 9, 0.5f);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "tempo and divisors alone change nothing";

    gui->reportInt(pinIndex, 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinRate, 0.5f)}) << "120 per minute = 2 per second / 4";
    gui->reportInt(pinIndex, 9);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinRate, 4.0f)});
    gui->reportFloat(pinTempo, 60.0f);
    EXPECT_EQ(takeSends(*gui), Sends{});
    gui->reportInt(pinIndex, 9);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinRate, 2.0f)});
    gui->reportInt(pinIndex, 10);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "10 is written back, and pin 1 holds it already";
    gui->reportInt(pinIndex, -3);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinIndex, 10)});
    EXPECT_EQ(gui->floatPin(pinRate), 2.0f);

    gui->reportInt(pinIndex, 1); // divisor pin 3 still 0
    const auto sends = gui->host().sendsFor(pinRate);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_TRUE(std::isinf(sends[0].value.floatValue()));
}

TEST(ValueToIndex, RCtrlSyncUsesThe32BitSixtieth) {
    // 0.016666668f is one sixtieth rounded up; 600 bpm through it lands just above 10, not on it.
    auto gui = create(u"My ZOR RCtrlSync");
    gui->reportFloat(pinTempo, 600.0f);
    gui->reportFloat(pinFirstDivisor, 1.0f);
    gui->reportInt(pinIndex, 0);
    volatile float sixtieth = 0.016666668f;
    volatile float expected = 600.0f * sixtieth;
    EXPECT_EQ(gui->floatPin(pinRate), expected);
}

TEST(ValueToIndex, IntScaller) {
    enum : int32_t { pinSwitch = 0, pinResult = 1, pinOff = 2, pinOn = 3 };
    auto gui = create(u"My ZOR Int Scaller");
    gui->reportInt(pinOff, 10);
    gui->reportInt(pinOn, 20);
    EXPECT_EQ(takeSends(*gui), Sends{});
    struct Step {
        int32_t pin;
        int32_t value;
        Sends expected;
    };
    const Step steps[] = {
        {pinSwitch, 0, {sent(pinResult, 10)}},
        {pinSwitch, 7, {sent(pinResult, 20)}},
        {pinSwitch, -1, {}}, // still "not 0": 20 again, nothing sent
        {pinResult, 20, {sent(pinSwitch, 1)}},
        {pinResult, 10, {sent(pinSwitch, 0)}},
        {pinResult, 20, {sent(pinSwitch, 1)}},
        {pinResult, 15, {sent(pinSwitch, 0)}},
        {pinOn, 15, {}},
        {pinOff, 0, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("pin " + std::to_string(s.pin) + " = " + std::to_string(s.value));
        gui->reportInt(s.pin, s.value);
        EXPECT_EQ(takeSends(*gui), s.expected);
    }
}

TEST(ValueToIndex, SelectableIntToBool) {
    enum : int32_t { pinA = 0, pinDiffers = 1, pinB = 2 };
    auto gui = create(u"My ZOR Selectable Int to Bool ");
    struct Step {
        int32_t pin;
        int32_t value;
        Sends expected;
    };
    const Step steps[] = {
        {pinA, 3, {sent(pinDiffers, true)}},  // 3 and 0
        {pinB, 3, {sent(pinDiffers, false)}}, // 3 and 3
        {pinB, 4, {sent(pinDiffers, true)}},
        {pinA, 4, {sent(pinDiffers, false)}},
        {pinDiffers, 1, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("pin " + std::to_string(s.pin) + " = " + std::to_string(s.value));
        if (s.pin == pinDiffers) {
            gui->reportBool(s.pin, s.value != 0);
        } else {
            gui->reportInt(s.pin, s.value);
        }
        EXPECT_EQ(takeSends(*gui), s.expected);
    }
}

} // namespace
} // namespace guitest
