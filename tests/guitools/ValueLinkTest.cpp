// Value links: redirects, one-way redirects, splits, splitters, the switch swap, FixedGUI,
// Mouse Down Value and PValInit, driven report by report with the exact sends checked.
#include "GuiToolsFixture.h"

#include <limits>

namespace guitest {
namespace {

using plughost::gui::GuiPinBytes;
using Sends = std::vector<Sent>;

constexpr int32_t kActivate = -100; // a step that calls Activate instead of reporting

// One step of a scenario: a report (or Activate), then exactly these sends.
struct Step {
    int32_t pin;
    GuiPinBytes value;
    Sends expected;
};

GuiPinBytes B(bool v) {
    return GuiPinBytes::ofBool(v);
}
GuiPinBytes F(float v) {
    return GuiPinBytes::ofFloat(v);
}
GuiPinBytes I(int32_t v) {
    return GuiPinBytes::ofInt(v);
}
GuiPinBytes T(const std::u16string& v) {
    return GuiPinBytes::ofText(v);
}
GuiPinBytes Byte(uint8_t v) {
    return GuiPinBytes{{v}};
}
const GuiPinBytes kNone{};

void play(const std::u16string& id, const std::vector<Step>& steps) {
    auto gui = create(id);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " (pin " + std::to_string(steps[i].pin) + ")");
        if (steps[i].pin == kActivate) {
            EXPECT_EQ(gui->activate(), 0);
        } else {
            EXPECT_EQ(gui->report(steps[i].pin, steps[i].value), 0);
        }
        EXPECT_EQ(takeSends(*gui), steps[i].expected);
    }
}

TEST(Redirect, FloatPairsConvergeAfterOneExchange) {
    play(u"My ZOR Float Redirect",
         {
             {0, F(0.3f), {sent(1, 0.3f)}},
             {1, F(0.3f), {}},              // the value coming back changes nothing
             {1, F(0.7f), {sent(0, 0.7f)}}, // the other direction
             {0, F(0.7f), {}},
             {2, F(0.1f), {sent(3, 0.1f)}}, // the second pair is independent
             {3, F(0.2f), {sent(2, 0.2f)}},
         });
}

TEST(Redirect, NanIsCopiedOnEveryReport) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    play(u"My ZOR Float Redirect", {
                                       {0, F(nan), {sent(1, nan)}},
                                       {0, F(nan), {sent(1, nan)}},
                                       {1, F(nan), {sent(0, nan)}},
                                   });
}

TEST(Redirect, BoolAndTextPairs) {
    play(u"My ZOR Bool Redirect", {
                                      {0, B(true), {sent(1, true)}},
                                      {1, B(true), {}},
                                      {1, B(false), {sent(0, false)}},
                                      {3, B(true), {sent(2, true)}},
                                      {2, B(true), {}},
                                  });
    play(u"My ZOR Text Redirect", {
                                      {0, T(u"a"), {sent(1, std::u16string(u"a"))}},
                                      {1, T(u"a"), {}},
                                      {3, T(u""), {}}, // pin 2 is empty already
                                      {2, T(u"x y"), {sent(3, std::u16string(u"x y"))}},
                                      {3, T(u"z"), {sent(2, std::u16string(u"z"))}},
                                  });
}

TEST(Redirect, OneWayPinsNeverSendBack) {
    play(u"My ZOR Bool Redirect Lp1w",
         {
             {0, B(true), {sent(1, true)}},
             {1, B(false), {}},
             {0, B(true), {sent(1, true)}}, // the report on pin 1 was stored
         });
    play(u"My ZOR Float Redirect1w", {
                                         {0, F(0.5f), {sent(1, 0.5f)}},
                                         {1, F(0.9f), {}},
                                         {0, F(0.5f), {sent(1, 0.5f)}},
                                         {2, F(0.25f), {sent(3, 0.25f)}},
                                         {3, F(1.0f), {}},
                                     });
}

TEST(Split, LastReportWins) {
    play(u"My ZOR Bool Split",
         {
             {0, B(true), {sent(2, true)}},
             {1, B(false), {sent(2, false)}},
             {2, B(true), {}},
             {1, B(false), {sent(2, false)}}, // pin 2 was set to true by the host
             {0, B(true), {sent(2, true)}},
         });
}

TEST(Splitter, ReportGoesToTheOtherTwoInIndexOrder) {
    play(u"My ZOR IntSplitter", {
                                    {1, I(4), {sent(0, 4), sent(2, 4)}},
                                    {1, I(4), {}},
                                    {0, I(4), {}},
                                    {2, I(9), {sent(0, 9), sent(1, 9)}},
                                    {0, I(4), {sent(1, 4), sent(2, 4)}},
                                    {1, I(-3), {sent(0, -3), sent(2, -3)}},
                                });
    play(u"My ZOR FloatSplitter", {
                                      {0, F(1.5f), {sent(1, 1.5f), sent(2, 1.5f)}},
                                      {2, F(-2.0f), {sent(0, -2.0f), sent(1, -2.0f)}},
                                      {1, F(-2.0f), {}},
                                  });
}

TEST(BoolSwap, KeepsTheReportedSwitchAndNeverSwitchesOn) {
    play(u"My ZOR Bool swap",
         {
             {1, B(true), {}},               // only one switch on
             {0, B(true), {sent(1, false)}}, // both on: the other one goes off
             {0, B(false), {}},              // never switched back on
             {1, B(true), {}},               // pin 0 off: nothing to do
             {0, B(true), {sent(1, false)}},
             {1, B(true), {sent(0, false)}}, // the reported one stays, pin 0 goes off
         });
}

TEST(BoolSwap, WithTheOtherSwitchOffNothingIsSentWhateverTheValue) {
    play(u"My ZOR Bool swap", {
                                  {0, B(true), {}},
                                  {0, B(false), {}},
                                  {0, Byte(2), {}},
                                  {0, I(7), {}},
                              });
}

TEST(BoolSwap, OtherByteValuesAreClearedByTheLastBranch) {
    play(u"My ZOR Bool swap",
         {
             {1, Byte(2), {}},               // neither true nor false: pin 0 is already off
             {0, B(true), {sent(1, false)}}, // pin 1 holds 2, so writing off sends
             {0, B(true), {}},
         });
}

TEST(FixedGui, FollowersAreAnsweredAndPulled) {
    play(u"My ZOR FixedGUI",
         {
             {kActivate, kNone, {}}, // all pins 0: pulling changes nothing
             {2, F(0.5f), {sent(0, 0.5f), sent(1, 0.5f)}},
             {0, F(0.9f), {sent(2, 0.5f)}}, // re-sent although unchanged
             {0, F(0.9f), {sent(2, 0.5f)}},
             {1, F(0.1f), {sent(2, 0.5f)}},
             {20, I(0), {sent(0, 0.5f), sent(1, 0.5f)}}, // the followers kept 0.9 and 0.1 until now
             {20, I(0), {}},
             {0, F(0.3f), {sent(2, 0.5f)}},
             {kActivate, kNone, {sent(0, 0.5f)}},
         });
}

TEST(MouseDownValue, AnyValueReportClearsTheSwitch) {
    play(u"My QO Mouse Down Value", {
                                        {1, B(true), {}},
                                        {0, F(0.4f), {sent(1, false)}},
                                        {0, F(0.4f), {}},
                                        {1, B(true), {}},
                                        {0, F(-1.0f), {sent(1, false)}},
                                    });
}

TEST(PValInit, EveryTriggerReportCopiesTheSource) {
    play(u"ZOR PValInit", {
                              {1, F(0.6f), {}},
                              {0, I(0), {sent(2, 0.6f)}},
                              {0, I(0), {}}, // pin 2 holds 0.6 already
                              {2, F(0.1f), {}},
                              {0, I(0), {sent(2, 0.6f)}},
                              {0, I(123), {}},
                          });
}

} // namespace
} // namespace guitest
