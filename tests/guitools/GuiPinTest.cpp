// The GUI module base and its pins, seen from the host: storing reported bytes, notifications,
// sending only changes, the module object's COM behaviour and the host reference it holds.
#include "GuiToolsFixture.h"
#include "sdk3/IMpPlugin.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace guitest {
namespace {

// "My ZOR Bool Redirect Lp1w" copies pin 0 to pin 1 on every report on pin 0, so what it sends
// on pin 1 is the byte pin 0 stored.
TEST(GuiPin, BoolStoresFourBytesAsNonZeroAndOneByteAsIs) {
    struct Case {
        const char* what;
        std::vector<uint8_t> reported;
        std::vector<Sent> expected;
    };
    const Case cases[] = {
        {"int32 33554432", {0, 0, 0, 2}, {{1, {1}}}},
        {"int32 1", {1, 0, 0, 0}, {{1, {1}}}},
        {"int32 0", {0, 0, 0, 0}, {}},
        {"one byte 02", {2}, {{1, {2}}}},
        {"one byte 01", {1}, {{1, {1}}}},
        {"two bytes 00 05", {0, 5}, {}},
        {"no bytes", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto gui = create(u"My ZOR Bool Redirect Lp1w");
        EXPECT_EQ(gui->reportRaw(0, static_cast<int32_t>(c.reported.size()), c.reported.data()), 0);
        EXPECT_EQ(takeSends(*gui), c.expected);
    }
}

TEST(GuiPin, ReportWithUnchangedValueStillRunsTheHandler) {
    // "My ZOR FixedGUI" answers every report on pin 0 by re-sending pin 2.
    auto gui = create(u"My ZOR FixedGUI");
    gui->reportFloat(0, 0.25f);
    gui->reportFloat(0, 0.25f);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(2, 0.0f), sent(2, 0.0f)}));
}

TEST(GuiPin, NanIsAlwaysAChangeAnEqualValueNever) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto gui = create(u"My ZOR Float Redirect");
    gui->reportFloat(0, nan);
    gui->reportFloat(0, nan);
    gui->reportFloat(0, 0.5f);
    gui->reportFloat(0, 0.5f);
    const auto sends = takeSends(*gui);
    ASSERT_EQ(sends.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sends[i].pin, 1);
        float v = 0;
        ASSERT_EQ(sends[i].bytes.size(), 4u);
        std::memcpy(&v, sends[i].bytes.data(), 4);
        EXPECT_TRUE(std::isnan(v));
    }
    EXPECT_EQ(sends[2], sent(1, 0.5f));
}

TEST(GuiPin, TextIsSentAsTwoBytesPerCharacterWithoutTerminator) {
    auto gui = create(u"My ZOR Text Redirect");
    gui->reportText(0, u"abc");
    const auto sends = takeSends(*gui);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].bytes, (std::vector<uint8_t>{'a', 0, 'b', 0, 'c', 0}));
    // An odd byte count keeps the whole characters only.
    const uint8_t odd[] = {'x', 0, 'y'};
    gui->reportRaw(2, 3, odd);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(3, std::u16string(u"x"))}));
}

// int32 and float pins take 4 bytes; fewer are read over zero, more are cut.
TEST(GuiPin, IntPinsTakeFourBytesAndNeverReadPastTheValue) {
    struct Case {
        std::vector<uint8_t> reported;
        int32_t stored;
    };
    const Case cases[] = {{{7, 0, 0, 0}, 7}, {{7}, 7}, {{1, 2, 0, 0, 9, 9, 9, 9}, 0x0201}, {{}, 0}};
    for (const auto& c : cases) {
        auto gui = create(u"My ZOR IntSplitter");
        gui->reportRaw(0, static_cast<int32_t>(c.reported.size()), c.reported.data());
        EXPECT_EQ(gui->intPin(1), c.stored);
    }
}

TEST(GuiPin, UnknownPinsAreRefusedAndPinsWithoutHandlerOnlyStore) {
    auto gui = create(u"ZOR PValInit");
    const int32_t v = 5;
    EXPECT_EQ(gui->module()->SetPinValue(3, 0, 4, &v), -1);
    EXPECT_EQ(gui->module()->NotifyPinUpdate(3, 0), -1);
    EXPECT_EQ(gui->module()->SetPinValue(-1, 0, 4, &v), -1);
    // Pin 1 has no handler: storing and notifying succeed and send nothing.
    EXPECT_EQ(gui->reportFloat(1, 0.75f), 0);
    EXPECT_TRUE(takeSends(*gui).empty());
    // ... but the stored value is there for the next trigger.
    gui->reportInt(0, 0);
    EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(2, 0.75f)}));
}

TEST(GuiModuleObject, AnswersItsTwoInterfacesAndCountsReferences) {
    auto gui = create(u"My ZOR Bool swap");
    mp::IMpUserInterface* ui = gui->module();
    void* found = nullptr;
    EXPECT_EQ(ui->QueryInterface(&mp::MP_IID_UNKNOWN, &found), 0);
    EXPECT_EQ(found, static_cast<void*>(ui));
    EXPECT_EQ(ui->QueryInterface(&mp::MP_IID_USER_INTERFACE, &found), 0);
    EXPECT_EQ(found, static_cast<void*>(ui));
    found = reinterpret_cast<void*>(1);
    EXPECT_EQ(ui->QueryInterface(&mp::MP_IID_PLUGIN, &found), -2);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ui->QueryInterface(&mp::MP_IID_GUI_HOST, &found), -2);
    // The host's reference plus the two successful queries.
    EXPECT_EQ(ui->AddRef(), 4);
    EXPECT_EQ(ui->Release(), 3);
    EXPECT_EQ(ui->Release(), 2);
    EXPECT_EQ(ui->Release(), 1);
    EXPECT_EQ(ui->ReservedThreeArg(1, 2, 3), 0);
    EXPECT_EQ(ui->ReservedNoArg(), 0);
    EXPECT_EQ(ui->ReservedIntArg(9), 0);
    EXPECT_EQ(ui->Activate(), 0);
}

TEST(GuiModuleObject, GivesBackTheGuiHostReferenceItTook) {
    plughost::gui::GuiHost guiHost;
    plughost::common::HostObject host;
    host.offer(mp::MP_IID_GUI_HOST, static_cast<mp::IMpGuiHost*>(&guiHost));
    mp::IMpUnknown* module = nullptr;
    ASSERT_EQ(plugin().createModule(u"My ZOR Text Merge", mp::MP_KIND_GUI, &host, &module), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(guiHost.referenceCount(), 1);
    EXPECT_EQ(module->AddRef(), 2);
    EXPECT_EQ(module->Release(), 1);
    EXPECT_EQ(guiHost.releaseCalls(), 0);
    EXPECT_EQ(module->Release(), 0); // destroys the module
    EXPECT_EQ(guiHost.referenceCount(), 0);
    EXPECT_EQ(guiHost.releaseCalls(), 1);
    EXPECT_EQ(guiHost.unexpectedCalls(), 0);
}

} // namespace
} // namespace guitest
