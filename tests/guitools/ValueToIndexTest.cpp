// Value-to-index controls: table look-ups in both directions with their no-match index, the
// tempo-synchronised rate, Int Scaller and Selectable Int to Bool.
#include "GuiToolsFixture.h"

#include <array>
#include <cmath>
#include <limits>

namespace guitest {
namespace {

using Sends = std::vector<Sent>;

// Pin layout shared by the table controls: pin 0 carries the value, pin 1 the index, and the
// controls whose table comes from pins take their entries from pin 2 upward. For any table, the
// index one past the last entry (the entry count) stands for "no match".
enum : int32_t { PIN_VALUE = 0, PIN_INDEX = 1, PIN_FIRST_ENTRY = 2 };

// Oct Ctrl has five entries, so its no-match index is 5. The expected sends show that a value
// report first writes 5 to the index pin, which holds 2 and so sends, and then writes the index of
// the match, 3 for 1.0.
TEST(ValueToIndex, OctCtrlSendsTheNoMatchIndexFirstThenTheMatch) {
    auto gui = create(u"ZOR Oct Ctrl");
    gui->reportInt(PIN_INDEX, 2); // value 0.0, which pin 0 already holds: nothing sent
    ASSERT_EQ(takeSends(*gui), Sends{});
    gui->reportFloat(PIN_VALUE, 1.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(PIN_INDEX, 5), sent(PIN_INDEX, 3)}));
}

// With the index pin already at 5, the write of the no-match index changes nothing and is not
// sent. Only the found index, or nothing, reaches the host.
TEST(ValueToIndex, OctCtrlHoldingTheNoMatchIndex) {
    auto gui = create(u"ZOR Oct Ctrl");
    gui->reportInt(PIN_INDEX, 5); // invalid: writes 5, which it holds already
    ASSERT_EQ(takeSends(*gui), Sends{});
    gui->reportFloat(PIN_VALUE, 0.5f);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "no match while the index holds 5";
    gui->reportFloat(PIN_VALUE, -2.0f);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 0)}) << "only the found index";
    // An out-of-range index is replaced by the no-match index and leaves the value pin alone. Here
    // it keeps -2.0.
    gui->reportInt(PIN_INDEX, 7);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 5)}) << "pin 0 stays as it is";
    EXPECT_EQ(gui->floatPin(PIN_VALUE), -2.0f);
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
        // The no-match index equals the table size: 3 for Pan Ctrl, 5 for Oct Ctrl.
        const int32_t noMatch = static_cast<int32_t>(t.entries.size());
        // Each UTF-16 unit is narrowed to a char, which keeps these ASCII ids readable in the
        // trace.
        SCOPED_TRACE(std::string(t.id.begin(), t.id.end()));
        for (int32_t i = 0; i < noMatch; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            auto gui = create(t.id);
            gui->reportFloat(PIN_VALUE, 123.0f); // not in the table: index 0 -> no-match
            // Drops the sends caused by the 123 report, so the next expectation sees only the
            // index report's sends.
            takeSends(*gui);
            gui->reportInt(PIN_INDEX, i);
            // Pin 0 holds 123, which differs from every entry, so each valid index must give
            // exactly one send.
            EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_VALUE, t.entries[i])});

            gui->reportInt(PIN_INDEX, noMatch); // hold the no-match index: one send for a match
            gui->reportFloat(PIN_VALUE, t.entries[i]);
            EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, i)});
        }
        auto gui = create(t.id);
        // Each bad index follows a report of the valid index 1. Writing the no-match index back is
        // therefore a change and must be sent once.
        for (const int32_t bad : {-1, noMatch + 1, std::numeric_limits<int32_t>::min()}) {
            gui->reportInt(PIN_INDEX, 1);
            takeSends(*gui);
            gui->reportInt(PIN_INDEX, bad);
            EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, noMatch)}) << bad;
        }
    }
}

TEST(ValueToIndex, PanCtrl) {
    auto gui = create(u"My ZOR Pan Ctrl");
    gui->reportFloat(PIN_VALUE, 5.0f);
    // 5.0 is entry 2 of three. Pin 1 goes 0 -> 3 (no-match) -> 2, and both are changes.
    EXPECT_EQ(takeSends(*gui), (Sends{sent(PIN_INDEX, 3), sent(PIN_INDEX, 2)}));
    gui->reportInt(PIN_INDEX, 1);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_VALUE, 0.0f)});
    gui->reportFloat(PIN_VALUE, 4.9f);
    // 4.9 matches nothing. The index moves from 1 to the no-match index 3, and pin 0 keeps 4.9.
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 3)});
    gui->reportInt(PIN_INDEX, 3);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "index 3 changes nothing";
    gui->reportFloat(PIN_VALUE, -0.0f);
    // The float comparison treats -0.0 as equal to 0.0, so entry 1 is found.
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 1)}) << "-0 equals the entry 0";
}

// Fills the table pins in order from pin 2. Reports on them must send nothing.
void setEntries(GuiModuleDriver& gui, const std::vector<float>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        gui.reportFloat(PIN_FIRST_ENTRY + static_cast<int32_t>(i), entries[i]);
    }
    EXPECT_EQ(takeSends(gui), Sends{}) << "table pins react to nothing";
}

TEST(ValueToIndex, RCtrlFirstMatchWins) {
    auto gui = create(u"My ZOR RCtrl");
    // The entries 2.0 and 2.0 sit at indexes 2 and 3, and six entries make 6 the no-match index.
    setEntries(*gui, {0.5f, 1.0f, 2.0f, 2.0f, 4.0f, 8.0f});
    gui->reportFloat(PIN_VALUE, 2.0f);
    // The search stops at the first equal entry, so 2.0 gives index 2, not 3.
    EXPECT_EQ(takeSends(*gui), (Sends{sent(PIN_INDEX, 6), sent(PIN_INDEX, 2)}));
    gui->reportInt(PIN_INDEX, 5);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_VALUE, 8.0f)});
    gui->reportInt(PIN_INDEX, -1);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 6)});
    gui->reportFloat(PIN_VALUE, 3.0f);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "no match while holding 6: nothing";
    gui->reportFloat(PIN_VALUE, std::numeric_limits<float>::quiet_NaN());
    // NaN compares unequal to everything. Pin 1 is still 6, so the no-match write sends nothing.
    EXPECT_EQ(takeSends(*gui), Sends{}) << "NaN matches no entry, not even a NaN";
}

// Nine entries on pins 2 to 10 make 9 the no-match index.
TEST(ValueToIndex, RCtrl9UsesNineEntries) {
    auto gui = create(u"My ZOR RCtrl9");
    setEntries(*gui, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    gui->reportFloat(PIN_VALUE, 9.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(PIN_INDEX, 9), sent(PIN_INDEX, 8)}));
    gui->reportInt(PIN_INDEX, 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_VALUE, 1.0f)});
    gui->reportInt(PIN_INDEX, 9);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "9 is the no-match index, held already";
    gui->reportInt(PIN_INDEX, 10);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 9)});
}

// Pins of the synchronised rate. The rate goes out on pin 0 and the tempo comes in on pin 12. The
// ten divisors sit on pins 2 to 11, one per index 0 to 9, so index 10 is the no-match index.
enum : int32_t { PIN_RATE = 0, PIN_FIRST_DIVISOR = 2, PIN_TEMPO = 12 };

TEST(ValueToIndex, RCtrlSyncRate) {
    auto gui = create(u"My ZOR RCtrlSync");
    gui->reportFloat(PIN_TEMPO, 120.0f);
    gui->reportFloat(PIN_FIRST_DIVISOR, 4.0f);
    gui->reportFloat(PIN_FIRST_DIVISOR + 9, 0.5f);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "tempo and divisors alone change nothing";

    gui->reportInt(PIN_INDEX, 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_RATE, 0.5f)}) << "120 per minute = 2 per second / 4";
    gui->reportInt(PIN_INDEX, 9);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_RATE, 4.0f)});
    // A tempo change alone is not applied. The rate is recomputed only when an index is reported,
    // as at the next step: 60 / 60 / 0.5 = 2.
    gui->reportFloat(PIN_TEMPO, 60.0f);
    EXPECT_EQ(takeSends(*gui), Sends{});
    gui->reportInt(PIN_INDEX, 9);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_RATE, 2.0f)});
    gui->reportInt(PIN_INDEX, 10);
    EXPECT_EQ(takeSends(*gui), Sends{}) << "10 is written back, and pin 1 holds it already";
    gui->reportInt(PIN_INDEX, -3);
    EXPECT_EQ(takeSends(*gui), Sends{sent(PIN_INDEX, 10)});
    EXPECT_EQ(gui->floatPin(PIN_RATE), 2.0f);

    // Divisor 1 was never set, so the rate is divided by zero and the single send on pin 0 must be
    // infinite.
    gui->reportInt(PIN_INDEX, 1); // divisor pin 3 still 0
    const auto sends = gui->host().sendsFor(PIN_RATE);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_TRUE(std::isinf(sends[0].value.floatValue()));
}

TEST(ValueToIndex, RCtrlSyncUsesThe32BitSixtieth) {
    // 0.016666668f is one sixtieth rounded up; 600 bpm through it lands just above 10, not on it.
    auto gui = create(u"My ZOR RCtrlSync");
    gui->reportFloat(PIN_TEMPO, 600.0f);
    gui->reportFloat(PIN_FIRST_DIVISOR, 1.0f);
    gui->reportInt(PIN_INDEX, 0);
    // volatile keeps the compiler from folding or widening the product, so expected is the
    // float-rounded result of multiplying by this sixtieth.
    volatile float sixtieth = 0.016666668f;
    volatile float expected = 600.0f * sixtieth;
    EXPECT_EQ(gui->floatPin(PIN_RATE), expected);
}

// Int Scaller sends the off value (pin 2) for switch 0 and the on value (pin 3) for any other
// switch. A result report equal to the on value sets the switch to 1, and any other result, such
// as 15, sets it to 0. New on or off values are stored without any send.
TEST(ValueToIndex, IntScaller) {
    enum : int32_t { PIN_SWITCH = 0, PIN_RESULT = 1, PIN_OFF = 2, PIN_ON = 3 };
    auto gui = create(u"My ZOR Int Scaller");
    gui->reportInt(PIN_OFF, 10);
    gui->reportInt(PIN_ON, 20);
    EXPECT_EQ(takeSends(*gui), Sends{});
    struct Step {
        int32_t pin;
        int32_t value;
        Sends expected;
    };
    const Step steps[] = {
        {PIN_SWITCH, 0, {sent(PIN_RESULT, 10)}},
        {PIN_SWITCH, 7, {sent(PIN_RESULT, 20)}},
        {PIN_SWITCH, -1, {}}, // still "not 0": 20 again, nothing sent
        {PIN_RESULT, 20, {sent(PIN_SWITCH, 1)}},
        {PIN_RESULT, 10, {sent(PIN_SWITCH, 0)}},
        {PIN_RESULT, 20, {sent(PIN_SWITCH, 1)}},
        {PIN_RESULT, 15, {sent(PIN_SWITCH, 0)}},
        {PIN_ON, 15, {}},
        {PIN_OFF, 0, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("pin " + std::to_string(s.pin) + " = " + std::to_string(s.value));
        gui->reportInt(s.pin, s.value);
        EXPECT_EQ(takeSends(*gui), s.expected);
    }
}

TEST(ValueToIndex, SelectableIntToBool) {
    // Pin 1 is true exactly when pins 0 and 2 differ. Both start at 0, so the first report of 3
    // makes them differ.
    enum : int32_t { PIN_A = 0, PIN_DIFFERS = 1, PIN_B = 2 };
    auto gui = create(u"My ZOR Selectable Int to Bool ");
    struct Step {
        int32_t pin;
        int32_t value;
        Sends expected;
    };
    const Step steps[] = {
        {PIN_A, 3, {sent(PIN_DIFFERS, true)}},  // 3 and 0
        {PIN_B, 3, {sent(PIN_DIFFERS, false)}}, // 3 and 3
        {PIN_B, 4, {sent(PIN_DIFFERS, true)}},
        {PIN_A, 4, {sent(PIN_DIFFERS, false)}},
        {PIN_DIFFERS, 1, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("pin " + std::to_string(s.pin) + " = " + std::to_string(s.value));
        // The differs pin is a bool pin, so its step is reported as a bool. The expectation shows
        // that a report there sends nothing.
        if (s.pin == PIN_DIFFERS) {
            gui->reportBool(s.pin, s.value != 0);
        } else {
            gui->reportInt(s.pin, s.value);
        }
        EXPECT_EQ(takeSends(*gui), s.expected);
    }
}

} // namespace
} // namespace guitest
