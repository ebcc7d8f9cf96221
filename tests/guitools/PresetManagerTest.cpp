// "ZOR Preset Manager": the command pulse on pin 4, the command list on pin 11 and the mirrored
// pin pairs, driven report by report with the exact sends checked.
#include "GuiToolsFixture.h"

#include <algorithm>

namespace guitest {
namespace {

using Sends = std::vector<Sent>;

// The list starts with a comma, so entry 0 is empty and entries 1 to 5 are the five commands. That
// is why selection 5 is "the last command" below.
const std::u16string kCommandList = u",Copy Preset,Load Preset,Save Preset,Load Bank,Save Bank";

// Pins as the module numbers them.
enum : int32_t {
    pinNumber = 0,
    pinText = 1,
    pinLinkedText = 2,
    // Indices 3, 8, 9 and 13 are left out because they are not pins; UnusedIndicesAreNotPins
    // checks this.
    pinCommand = 4,
    pinNumberMirror = 5,
    pinTextCopy = 6,
    pinLinkedTextMirror = 7,
    pinSelection = 10,
    pinCommandList = 11,
    pinReplacementList = 12,
};

TEST(PresetManager, CommandPulse) {
    struct Case {
        const char* name;
        std::vector<int32_t> earlierSelections; // reported first; their sends are not checked
        int32_t selection;
        Sends expected;
        int32_t commandAfter; // the host's copy of pin 4 afterwards
    };
    // A positive selection pulses: it sends the command, resets the menu to 0, then sends 0. Zero
    // and -1 go to pin 4 only when they differ from what pin 4 holds.
    const Case cases[] = {
        {"a command pulses: number, menu back to empty, then 0",
         {},
         3,
         {sent(pinCommand, 3), sent(pinSelection, 0), sent(pinCommand, 0)},
         0},
        {"the last command",
         {},
         5,
         {sent(pinCommand, 5), sent(pinSelection, 0), sent(pinCommand, 0)},
         0},
        {"the same command twice pulses twice",
         {2},
         2,
         {sent(pinCommand, 2), sent(pinSelection, 0), sent(pinCommand, 0)},
         0},
        {"0 while pin 4 holds 0 sends nothing", {}, 0, {}, 0},
        {"-1 is passed on and left standing", {}, -1, {sent(pinCommand, -1)}, -1},
        {"-1 again sends nothing", {-1}, -1, {}, -1},
        {"0 after -1 is passed on, no pulse", {-1}, 0, {sent(pinCommand, 0)}, 0},
        {"a command after -1",
         {-1},
         1,
         {sent(pinCommand, 1), sent(pinSelection, 0), sent(pinCommand, 0)},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gui = create(u"ZOR Preset Manager");
        // Activating sends the command list, which takeSends below clears along with the sends of
        // the earlier selections. Only the last report's sends are compared.
        ASSERT_EQ(gui->activate(), 0);
        for (const int32_t earlier : c.earlierSelections) {
            gui->reportInt(pinSelection, earlier);
        }
        takeSends(*gui);
        ASSERT_EQ(gui->reportInt(pinSelection, c.selection), 0);
        EXPECT_EQ(takeSends(*gui), c.expected);
        // intPin reads the host's copy, which follows what the module sent on pin 4.
        EXPECT_EQ(gui->intPin(pinCommand), c.commandAfter);
    }
}

TEST(PresetManager, ActivateWritesTheCommandListAndPin12ReplacesItUntilTheNextActivate) {
    auto gui = create(u"ZOR Preset Manager");
    ASSERT_EQ(gui->activate(), 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinCommandList, kCommandList)});
    ASSERT_EQ(gui->activate(), 0);
    // Only changed values are sent, and the list equals what pin 11 already holds.
    EXPECT_EQ(takeSends(*gui), Sends{}) << "an unchanged list is not sent again";

    // An empty replacement still replaces the list, so pin 11 becomes empty.
    gui->reportText(pinReplacementList, u"");
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinCommandList, std::u16string())});
    // Other reports leave the replaced list alone.
    gui->reportText(pinCommandList, u"");
    gui->reportText(pinTextCopy, u"x");
    gui->reportInt(pinCommand, 4);
    // Pin 4 now stores the reported 4, so selection 0 differs from it and is passed on. This is
    // the only send among these four reports.
    gui->reportInt(pinSelection, 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinCommand, 0)});
    EXPECT_EQ(gui->textPin(pinCommandList), u"");

    // Activating writes the full list again, since it differs from the empty one.
    ASSERT_EQ(gui->activate(), 0);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinCommandList, kCommandList)});

    gui->reportText(pinReplacementList, u",Only");
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinCommandList, std::u16string(u",Only"))});
}

TEST(PresetManager, MirroredPins) {
    struct Case {
        const char* name;
        int32_t pin;
        std::u16string text; // for text pins
        int32_t number;      // for int pins
        Sends expected;
    };
    const Case cases[] = {
        {"pin 0 to pin 5", pinNumber, u"", 7, {sent(pinNumberMirror, 7)}},
        {"pin 5 to pin 0", pinNumberMirror, u"", -9, {sent(pinNumber, -9)}},
        {"pin 1 to pin 6",
         pinText,
         u"Grand Piano",
         0,
         {sent(pinTextCopy, std::u16string(u"Grand Piano"))}},
        {"pin 6 does not flow back", pinTextCopy, u"Organ", 0, {}},
        {"pin 2 to pin 7",
         pinLinkedText,
         u"Bank A",
         0,
         {sent(pinLinkedTextMirror, std::u16string(u"Bank A"))}},
        {"pin 7 to pin 2",
         pinLinkedTextMirror,
         u"Bank B",
         0,
         {sent(pinLinkedText, std::u16string(u"Bank B"))}},
        {"pin 11 reacts to nothing", pinCommandList, u"a,b", 0, {}},
        {"pin 4 reacts to nothing", pinCommand, u"", 3, {}},
    };
    const std::vector<int32_t> textPins = {pinText, pinLinkedText, pinTextCopy, pinLinkedTextMirror,
                                           pinCommandList};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh module that is never activated, so no command list send appears
        // among the expected sends.
        auto gui = create(u"ZOR Preset Manager");
        const bool isText = std::find(textPins.begin(), textPins.end(), c.pin) != textPins.end();
        // Text pins are reported as text and all others as int32, matching the pin types.
        ASSERT_EQ(isText ? gui->reportText(c.pin, c.text) : gui->reportInt(c.pin, c.number), 0);
        EXPECT_EQ(takeSends(*gui), c.expected);
    }
}

TEST(PresetManager, LinkedPairStopsWhereNothingChanges) {
    auto gui = create(u"ZOR Preset Manager");
    gui->reportInt(pinNumber, 12);
    EXPECT_EQ(takeSends(*gui), Sends{sent(pinNumberMirror, 12)});
    // The host echoes pin 5's new value back: equal to pin 0, so nothing goes out.
    gui->reportInt(pinNumberMirror, 12);
    EXPECT_EQ(takeSends(*gui), Sends{});
}

TEST(PresetManager, UnusedIndicesAreNotPins) {
    auto gui = create(u"ZOR Preset Manager");
    const int32_t value = 1;
    for (const int32_t unused : {3, 8, 9, 13}) {
        // -1 refuses the index outright, before any value is read or stored.
        EXPECT_EQ(gui->module()->SetPinValue(unused, 0, 4, &value), -1) << unused;
        EXPECT_EQ(gui->module()->NotifyPinUpdate(unused, 0), -1) << unused;
    }
    EXPECT_EQ(takeSends(*gui), Sends{});
}

} // namespace
} // namespace guitest
