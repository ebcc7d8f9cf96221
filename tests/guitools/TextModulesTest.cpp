// Text selection, merging and "My ZOR FloatHi" through the built plug-in.
#include "GuiToolsFixture.h"

#include <limits>

namespace guitest {
namespace {

using Sends = std::vector<Sent>;
// Names text sends so expected lists read as text.
Sent text(int32_t pin, const std::u16string& v) {
    return sent(pin, v);
}

// Pin 0 takes the text of whichever source was reported last.
TEST(TextTools, LastReportedSourceGoesToTheOutput) {
    auto gui = create(u"My ZOR Text Tools");
    gui->reportText(3, u"three");
    gui->reportText(7, u"seven");
    EXPECT_EQ(takeSends(*gui), (Sends{text(0, u"three"), text(0, u"seven")}));
    // An unchanged source is resent because pin 0 holds another text. The repeat on the next
    // report sends nothing, since pin 0 already matches.
    gui->reportText(3, u"three"); // unchanged source, but the output now differs
    EXPECT_EQ(takeSends(*gui), (Sends{text(0, u"three")}));
    gui->reportText(3, u"three");
    gui->reportText(0, u"typed"); // the output has no handler
    EXPECT_TRUE(takeSends(*gui).empty());
    gui->reportText(8, u"");
    EXPECT_EQ(takeSends(*gui), (Sends{text(0, u"")}));

    auto wide = create(u"My ZOR Text Tools24");
    for (int32_t pin : {24, 1, 13}) {
        // Each pin gets a distinct text, such as pin 1 → "source A" and pin 24 → "source X", so
        // the check that pin 0 equals that pin shows which source won.
        wide->reportText(pin, u"source " + std::u16string(1, static_cast<char16_t>(u'@' + pin)));
        EXPECT_EQ(wide->textPin(0), wide->textPin(pin));
    }
    EXPECT_EQ(takeSends(*wide).size(), 3u);
}

// Pair k has its trigger on pin 2k+1 and its text on pin 2k+2. Any float on the trigger, including
// 0 and negatives, sends the paired text to pin 0.
TEST(TextUpdate, TriggerSendsItsPairedTextWhateverItsValue) {
    struct Case {
        std::u16string id;
        int32_t pairs;
    };
    for (const Case& c : {Case{u"My ZOR Text Tools2", 8}, Case{u"My ZOR Text Update24", 24}}) {
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()));
        auto gui = create(c.id);
        for (int32_t k = 0; k < c.pairs; ++k) {
            gui->reportText(2 * k + 2,
                            u"text " + std::u16string(1, static_cast<char16_t>(u'A' + k)));
        }
        EXPECT_TRUE(takeSends(*gui).empty()); // sources alone send nothing
        for (int32_t k : {2, 0, c.pairs - 1}) {
            gui->reportFloat(2 * k + 1, static_cast<float>(k) * -7.5f);
            EXPECT_EQ(
                takeSends(*gui),
                (Sends{text(0, u"text " + std::u16string(1, static_cast<char16_t>(u'A' + k)))}));
        }
        // Pin 0 already holds this text.
        gui->reportFloat(2 * (c.pairs - 1) + 1, 0.0f); // same text again: nothing
        EXPECT_TRUE(takeSends(*gui).empty());
    }
}

// Pin 1 triggers a copy of pin 2's float to pin 0. Reporting 1.0 on pin 0 changes it, so the next
// trigger sends 4.5 again.
TEST(TextUpdate, FloatVersionCopiesOnTrigger) {
    auto gui = create(u"My ZOR Text Tools3");
    gui->reportFloat(2, 4.5f);
    EXPECT_TRUE(takeSends(*gui).empty());
    gui->reportFloat(1, 123.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(0, 4.5f)}));
    gui->reportFloat(0, 1.0f);
    gui->reportFloat(1, 0.0f);
    EXPECT_EQ(takeSends(*gui), (Sends{sent(0, 4.5f)}));
}

// Pin 0 is pin 1's text followed by pin 2's.
TEST(TextMerge, JoinsWithoutSeparator) {
    auto gui = create(u"My ZOR Text Merge");
    gui->reportText(1, u"ab");
    EXPECT_EQ(takeSends(*gui), (Sends{text(0, u"ab")}));
    gui->reportText(2, u"cd");
    EXPECT_EQ(takeSends(*gui), (Sends{text(0, u"abcd")}));
    gui->reportText(1, u"");
    EXPECT_EQ(takeSends(*gui), (Sends{text(0, u"cd")}));
    gui->reportText(0, u"x");
    EXPECT_TRUE(takeSends(*gui).empty());
}

// "My ZOR FloatHi": pin 0 value, 1 decimals, 2 shown text, 3 hold off.
std::unique_ptr<GuiModuleDriver> floatHi(int32_t decimals, bool holdOff) {
    auto gui = create(u"My ZOR FloatHi");
    gui->reportInt(1, decimals);
    gui->reportBool(3, holdOff);
    // Discards the sends caused by the setup reports.
    takeSends(*gui);
    return gui;
}

// Decimals −1 picks the precision by magnitude, as the cases show: 0.05 → "0.0500", 1.5 → "1.50",
// 250 → "250". Fixed decimals round, with 2.5 → "2", 3.5 → "4" and 0.25 → "0.2".
TEST(FloatHi, AutomaticAndFixedDecimals) {
    struct Case {
        int32_t decimals;
        float value;
        std::u16string shown;
    };
    const Case cases[] = {
        {-1, 0.0f, u"0.0"},       {-1, 0.05f, u"0.0500"}, {-1, 1.5f, u"1.50"},
        {-1, 50.0f, u"50.0"},     {-1, 250.0f, u"250"},   {-1, -3.14159f, u"-3.14"},
        {-1, 10.0f, u"10.00"},    {-1, 100.0f, u"100.0"}, {-1, 0.1f, u"0.10"},
        {-1, -0.02f, u"-0.0200"}, {3, 1.5f, u"1.500"},    {0, 2.5f, u"2"},
        {0, 3.5f, u"4"},          {1, 0.25f, u"0.2"},     {2, 1e6f, u"1000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.decimals) + " " + std::to_string(c.value));
        auto gui = floatHi(c.decimals, true);
        gui->reportFloat(0, c.value);
        EXPECT_EQ(gui->textPin(2), c.shown);
    }
}

TEST(FloatHi, HoldKeepsTheHighestShownValue) {
    // holdOff false means hold is on.
    auto gui = floatHi(-1, false);
    gui->reportFloat(0, 7.25f);
    EXPECT_EQ(takeSends(*gui), (Sends{text(2, u"7.25")}));
    gui->reportFloat(0, 3.0f);
    EXPECT_TRUE(takeSends(*gui).empty());
    EXPECT_EQ(gui->textPin(2), u"7.25");
    gui->reportBool(3, true); // hold off: the value itself
    EXPECT_EQ(takeSends(*gui), (Sends{text(2, u"3.00")}));
}

// A shown text that does not parse counts as 0. Under hold, −5 is below it, so the shown text
// becomes 0 formatted as "0.0".
TEST(FloatHi, NonNumericTextCountsAsZero) {
    for (const std::u16string& shown : {std::u16string(u""), std::u16string(u"abc")}) {
        auto gui = floatHi(-1, false);
        gui->reportText(2, shown);
        takeSends(*gui);
        gui->reportFloat(0, -5.0f);
        EXPECT_EQ(gui->textPin(2), u"0.0");
    }
}

// Typed text is read as a leading number, skipping blanks and ignoring trailing characters: "
// -1.25e1xyz" becomes −12.5. Text equal to the module's own shown string is ignored.
TEST(FloatHi, TypedNumbersGoToTheValueAndOwnTextDoesNot) {
    auto gui = floatHi(-1, true);
    gui->reportFloat(0, 1.5f);
    EXPECT_EQ(takeSends(*gui), (Sends{text(2, u"1.50")}));
    gui->reportText(2, u"1.50"); // our own text coming back
    EXPECT_TRUE(takeSends(*gui).empty());
    gui->reportText(2, u"2.5"); // typed
    EXPECT_EQ(takeSends(*gui), (Sends{sent(0, 2.5f)}));
    // The host passes the new value back: shown as 2.50, which reads as 2.5 again: the loop ends.
    gui->reportFloat(0, 2.5f);
    EXPECT_EQ(takeSends(*gui), (Sends{text(2, u"2.50")}));
    gui->reportText(2, u"2.50");
    EXPECT_TRUE(takeSends(*gui).empty());
    gui->reportText(2, u"abc"); // reads as 0
    EXPECT_EQ(takeSends(*gui), (Sends{sent(0, 0.0f)}));
    gui->reportText(2, u"  -1.25e1xyz");
    EXPECT_EQ(takeSends(*gui), (Sends{sent(0, -12.5f)}));
}

// The first "0.75" is sent to pin 0; typing the same text again sends nothing.
TEST(FloatHi, FirstTypedNumberIsAlwaysTaken) {
    auto gui = create(u"My ZOR FloatHi");
    gui->reportText(2, u"0.75");
    EXPECT_EQ(takeSends(*gui), (Sends{sent(0, 0.75f)}));
    gui->reportText(2, u"0.75");
    EXPECT_TRUE(takeSends(*gui).empty());
}

// Output is capped at 49 characters: 60 decimals give "1." plus 47 zeros. Negative decimals other
// than −1 fall back to six places.
TEST(FloatHi, OddDecimalsAndHugeValuesStayWithin49Characters) {
    struct Case {
        int32_t decimals;
        float value;
        std::u16string shown;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-5, 1.5f, u"1.500000"}, // below -1: "%.*f"'s default of 6
        {INT32_MIN, 2.0f, u"2.000000"},
        {60, 1.0f, u"1." + std::u16string(47, u'0')},
        {INT32_MAX, 0.5f, u"0." + std::u16string(47, u'0').replace(0, 1, u"5")},
        {2, 3e38f, u"300000000549775575777803994281145270272.00"},
        {20, -3e38f, u"-300000000549775575777803994281145270272.00000000"},
        {-1, inf, u"inf"},
        {-1, -inf, u"-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.decimals) + " " + std::to_string(c.value));
        auto gui = floatHi(c.decimals, true);
        gui->reportFloat(0, c.value);
        EXPECT_EQ(gui->textPin(2), c.shown);
        EXPECT_LE(gui->textPin(2).size(), 49u);
    }
}

} // namespace
} // namespace guitest
