// How SEModule_base turns the host's pin count and the module's descriptions into pins.
#include "Sdk2TestSupport.h"

namespace sdk2test {
namespace {

using namespace testplugin2;
using plughost::older::FailedCheckCapture;

// A pin's data type and the description whose variable it uses (-1: its own storage).
struct ExpectedPin {
    int32_t datatype;
    int32_t description;
};

// The test module's descriptions: 0 sample in, 1 GUI-only (no pin), 2 list, 3 MIDI in, 4 MIDI
// out, 5 sample out, 6 GUI with processing pin, 7 bool, 8 sample without variable, duplicated.
const ExpectedPin kDescribed[] = {
    {sdk2::DT_FSAMPLE, 0},     {sdk2::DT_LIST16, 2},   {sdk2::DT_MIDI_STREAM, 3},
    {sdk2::DT_MIDI_STREAM, 4}, {sdk2::DT_FSAMPLE, 5},  {sdk2::DT_FLOAT32, 6},
    {sdk2::DT_BOOL8, 7},       {sdk2::DT_FSAMPLE, -1},
};

class PinAllocation : public TestPlugin2 {
protected:
    // Opens, asks the module about pins 0 .. count-1 and runs one block.
    std::unique_ptr<OlderModuleHost> openAndReport(OlderHostOptions options, int32_t count) {
        auto host = makeHost(options);
        host->open();
        for (int32_t pin = 0; pin < count; ++pin) {
            command(*host, CMD_REPORT_PIN, static_cast<uint8_t>(pin));
        }
        host->run(64);
        return host;
    }
    void expectPin(const OlderModuleHost& host, int32_t pin, const ExpectedPin& expected) {
        const OlderCall report = reportFor(host, REPORT_PIN, pin);
        EXPECT_EQ(report.value, expected.datatype) << "pin " << pin;
        if (expected.description >= 0) {
            EXPECT_EQ(report.pointer, reinterpret_cast<uintptr_t>(
                                          host.descriptions()[expected.description].raw.variable))
                << "pin " << pin << " uses the module's variable";
            return;
        }
        if (expected.datatype == sdk2::DT_MIDI_STREAM) {
            EXPECT_EQ(report.pointer, 0u) << "pin " << pin;
            return;
        }
        EXPECT_NE(report.pointer, 0u) << "pin " << pin << " keeps its value itself";
        for (const auto& d : host.descriptions()) {
            EXPECT_NE(report.pointer, reinterpret_cast<uintptr_t>(d.raw.variable)) << "pin " << pin;
        }
    }
};

TEST_F(PinAllocation, GuiOnlyDescriptionIsSkippedAndShiftsPinIndices) {
    auto host = openAndReport({}, DESCRIBED_PINS);
    ASSERT_EQ(host->pins().size(), static_cast<size_t>(DESCRIBED_PINS));
    for (int32_t pin = 0; pin < DESCRIBED_PINS; ++pin) {
        expectPin(*host, pin, kDescribed[pin]);
    }
    // A sample pin without a variable holds the buffer the host gave for it.
    EXPECT_EQ(reportFor(*host, REPORT_PIN_BUFFER, PIN_SPARE).pointer,
              reinterpret_cast<uintptr_t>(host->buffer(PIN_SPARE).data()));
}

TEST_F(PinAllocation, ExtraPinsRepeatTheLastDescriptionWithTheirOwnStorage) {
    auto host = openAndReport({.duplicatePins = 2}, DESCRIBED_PINS + 2);
    for (int32_t pin : {int32_t{DESCRIBED_PINS}, DESCRIBED_PINS + 1}) {
        expectPin(*host, pin, {sdk2::DT_FSAMPLE, -1});
        EXPECT_EQ(reportFor(*host, REPORT_PIN_BUFFER, pin).pointer,
                  reinterpret_cast<uintptr_t>(host->buffer(pin).data()));
    }
    EXPECT_NE(reportFor(*host, REPORT_PIN, DESCRIBED_PINS).pointer,
              reportFor(*host, REPORT_PIN, DESCRIBED_PINS + 1).pointer);
}

TEST_F(PinAllocation, FewerPinsThanDescriptionsStopsTheWalk) {
    FailedCheckCapture capture;
    auto host = openAndReport({.reportedPinCount = 5}, 6);
    for (int32_t pin = 0; pin < 5; ++pin) {
        expectPin(*host, pin, kDescribed[pin]);
    }
    // Pin 5 does not exist: a failed check, and no pin.
    EXPECT_EQ(reportFor(*host, REPORT_PIN, 5).value, -1);
    EXPECT_TRUE(capture.reported("index >= 0 && index < pin count", "SEModule_base"))
        << capture.text();
}

TEST_F(PinAllocation, NoPinsReportedLeavesThePinsUnsetAndGetPinReportsIt) {
    FailedCheckCapture capture;
    auto host = makeHost({.reportedPinCount = 0});
    host->open();
    command(*host, CMD_REPORT_PIN, 0);
    host->run(64);
    EXPECT_EQ(reportFor(*host, REPORT_PIN, 0).value, -1);
    EXPECT_TRUE(capture.reported("m_pins != 0", "SEModule_base")) << capture.text();
    // A pin-status event for a pin that does not exist reaches no handler.
    host->queueEvent(host->now(), sdk2::HostEvent{0, sdk2::EVENT_PIN_STATUS, 1, 0, 0});
    host->run(64);
    EXPECT_TRUE(reports(*host, REPORT_STATUS_CHANGED).empty());
}

// The description rule is tested on every description the host asks for. Description 2 leaves its
// flags alone, so they stay what the host put in the record.
TEST_F(PinAllocation, DescriptionRuleOnPatchStoreInputs) {
    const struct {
        int32_t flags;
        bool reported;
    } cases[] = {
        {0, false},
        {sdk2::IO_PATCH_STORE, true},
        {sdk2::IO_PATCH_STORE | sdk2::IO_PRIVATE, false},
        {sdk2::IO_PATCH_STORE | sdk2::IO_UI_COMMUNICATION, false},
    };
    const std::string rule =
        "(((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || (((SEPinProperties*)ptr)->flags "
        "& IO_PRIVATE) != 0 || ((SEPinProperties*)ptr)->direction == DR_OUT || ( ( "
        "(SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0";
    auto host = makeHost();
    for (const auto& c : cases) {
        FailedCheckCapture capture;
        sdk2::SEPinProperties p{};
        p.flags = c.flags;
        EXPECT_EQ(host->dispatch(sdk2::DISPATCH_GET_PIN_PROPERTIES, DESCRIPTION_LIST_IN, 0, &p), 1);
        EXPECT_EQ(p.flags, c.flags) << "an unset field keeps what the record held";
        EXPECT_STREQ(p.name, "List In");
        EXPECT_EQ(capture.reported(rule, "SEModule_base"), c.reported) << "flags " << c.flags;
    }
    // Past the last description: 0, and nothing written.
    sdk2::SEPinProperties p{};
    EXPECT_EQ(host->dispatch(sdk2::DISPATCH_GET_PIN_PROPERTIES, DESCRIPTION_COUNT, 0, &p), 0);
    EXPECT_EQ(p.name, nullptr);
}

} // namespace
} // namespace sdk2test
