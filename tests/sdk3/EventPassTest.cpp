// The three passes over an event group: values stored first, handlers and the start event in list
// order, AfterPinUpdates once, then the per-group flags cleared.
#include "tests/sdk3/RecorderFixture.h"

namespace sdk3test {
namespace {

TEST_F(RecorderTest, ValuesAndStartEventInOneGroupRunInThreePasses) {
    driver_->setInt(PIN_VALUE_A, 5, 0);
    driver_->startEvent(0);
    driver_->setInt(PIN_VALUE_B, 7, 0); // listed after the start event, stored before it runs
    driver_->setText(PIN_TEXT, u"hey", 0);
    driver_->processBlock(64);

    const std::vector<std::string> expected = {
        "start 0",                                   // pass 2, at the start event's place
        "stream 7 @0 1", "value 8 @0", "value 9 @0", // default OnStartEvent: outputs by id
        "handler 0",                                 // pass 2, Value B's record
        "after 0",                                   // once, after pass 2
        "text 0",
        "render1 0 64", // Out streams now, so the module renders
    };
    const auto start = audio_.callsFor(AudioHostCall::Kind::PinValue, PROBE_START);
    const auto handler = audio_.callsFor(AudioHostCall::Kind::PinValue, PROBE_HANDLER);
    EXPECT_EQ(takeTrace(), expected);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(probeFields(start[0]), (std::vector<int32_t>{0, 5, 7, 0}));
    ASSERT_EQ(handler.size(), 1u);
    const int32_t setInGroup = bit(PIN_VALUE_A) | bit(PIN_VALUE_B) | bit(PIN_TEXT);
    EXPECT_EQ(probeFields(handler[0]), (std::vector<int32_t>{0, mp::EVT_PIN_SET, setInGroup}));
}

TEST_F(RecorderTest, UpdatedFlagsAreSetOnlyDuringTheirGroup) {
    wakeUp();
    driver_->setInt(PIN_VALUE_A, 1, 10);
    driver_->setInt(PIN_CHOICE, 2, 10);
    driver_->setInt(PIN_VALUE_B, 3, 20);
    driver_->processBlock(64);
    driver_->setText(PIN_TEXT, u"x", 0);
    driver_->processBlock(64);

    const std::vector<AfterProbe> after = afterProbes();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].blockPosition, 10);
    EXPECT_EQ(after[0].updatedMask, bit(PIN_VALUE_A) | bit(PIN_CHOICE));
    EXPECT_EQ(after[1].blockPosition, 20);
    EXPECT_EQ(after[1].updatedMask, bit(PIN_VALUE_B));
    EXPECT_EQ(after[2].updatedMask, bit(PIN_TEXT));
    // The values themselves stay.
    EXPECT_EQ(after[2].valueA, 1);
    EXPECT_EQ(after[2].valueB, 3);
    EXPECT_EQ(after[2].choice, 2);
}

TEST_F(RecorderTest, DefaultStartEventSendsOutputsUnconditionallyAndCountsTheStreamOnce) {
    driver_->startEvent(0);
    driver_->processBlock(64);
    driver_->startEvent(8);
    driver_->setInt(PIN_VALUE_A, 0, 20); // a value group to read the streaming count
    driver_->processBlock(64);

    const std::vector<std::string> expected = {
        "start 0",      "stream 7 @0 1", "value 8 @0",    "value 9 @0", "render1 0 64",
        "render1 0 8",  "start 8",       "stream 7 @8 1", "value 8 @8", "value 9 @8",
        "render1 8 12", "after 20",      "render1 20 44",
    };
    const std::vector<AfterProbe> after = afterProbes();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].streamingCount, 1); // declared streaming twice, counted once
    EXPECT_EQ(takeTrace(), expected);
}

TEST_F(RecorderTest, StartEventSendsTheCurrentValuesWithTheirSizes) {
    driver_->setInt(PIN_VALUE_A, 77, 0);
    driver_->setText(PIN_TEXT, u"abc", 0);
    driver_->setInt(PIN_COMMAND, COMMAND_COPY_A, 0);
    driver_->processBlock(64);
    driver_->setInt(PIN_COMMAND, COMMAND_COPY_TEXT, 0);
    driver_->processBlock(64);
    audio_.clearCalls();
    driver_->startEvent(3);
    driver_->processBlock(64);

    const auto intSends = audio_.callsFor(AudioHostCall::Kind::PinValue, PIN_INT_OUT);
    const auto textSends = audio_.callsFor(AudioHostCall::Kind::PinValue, PIN_TEXT_OUT);
    ASSERT_EQ(intSends.size(), 1u);
    EXPECT_EQ(intSends[0].time, 3);
    EXPECT_EQ(intSends[0].intValue(), 77);
    ASSERT_EQ(textSends.size(), 1u);
    EXPECT_EQ(textSends[0].bytes.size(), 6u); // 3 characters, no terminating zero
    EXPECT_EQ(textSends[0].textValue(), u"abc");
}

} // namespace
} // namespace sdk3test
