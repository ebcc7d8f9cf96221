// Streaming count, the wind-down of one host block after the last stream stops, RequestSleep at
// the end of a silent block, and SetRenderer while winding down.
#include "tests/sdk3/RecorderFixture.h"

namespace sdk3test {
namespace {

TEST_F(RecorderTest, FreshModuleRendersNothingAndAsksToSleepAtTheBlockEnd) {
    driver_->processBlock(64);
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"sleep"});
    EXPECT_TRUE(driver_->sleeping());
}

TEST_F(RecorderTest, InputStreamStartsCountOnceAndFlagEveryGroup) {
    driver_->streamStart(PIN_SIGNAL_A, 0);
    driver_->processBlock(64);
    driver_->streamStart(PIN_SIGNAL_A, 0);
    driver_->streamStart(PIN_SIGNAL_B, 0);
    driver_->processBlock(64);
    driver_->streamStop(PIN_SIGNAL_A, 0);
    driver_->processBlock(64);
    driver_->streamStop(PIN_SIGNAL_B, 32);
    driver_->processBlock(64);

    const std::vector<AfterProbe> after = afterProbes();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].streamingCount, 1);
    EXPECT_EQ(after[0].streamingChangedMask, bit(PIN_SIGNAL_A));
    EXPECT_EQ(after[1].streamingCount, 2); // Signal A's second start changes nothing
    EXPECT_EQ(after[1].streamingChangedMask, bit(PIN_SIGNAL_A) | bit(PIN_SIGNAL_B));
    EXPECT_EQ(after[2].streamingCount, 1);
    EXPECT_EQ(after[3].streamingCount, 0);
    // An input stopping does not restart the countdown (it is 0 for a module whose output never
    // streamed): the module renders up to the stop and then nothing, and asks to sleep.
    const std::vector<std::string> lastBlock = {"render1 0 32", "after 32", "sleep"};
    std::vector<std::string> trace = takeTrace();
    ASSERT_GE(trace.size(), lastBlock.size());
    EXPECT_EQ(std::vector<std::string>(trace.end() - 3, trace.end()), lastBlock);
}

TEST_F(RecorderTest, OutputStopWindsDownOneHostBlockThenSleeps) {
    wakeUp();
    driver_->setInt(PIN_COMMAND, COMMAND_STOP_OUT, 10);
    driver_->processBlock(64);
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"render1 0 10", "after 10", "stream 7 @10 0",
                                                     "render1 10 54"}));
    driver_->fill(PIN_OUT, -1.0f);
    driver_->processBlock(64);
    // Samples 10..63 of the next block are silent and not written; the silent span ends at the
    // block's end, so the module asks to sleep.
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"render1 0 10", "sleep"}));
    const float* out = driver_->buffer(PIN_OUT);
    EXPECT_EQ(out[9], 1.0f);
    EXPECT_EQ(out[10], -1.0f);
    EXPECT_EQ(out[63], -1.0f);
    EXPECT_TRUE(driver_->sleeping());

    // Asleep: not called; the output holds its last sample.
    const int32_t callsBefore = driver_->processCalls();
    driver_->processBlock(64);
    EXPECT_EQ(driver_->processCalls(), callsBefore);
    EXPECT_TRUE(takeTrace().empty());
    EXPECT_EQ(out[0], -1.0f);

    // An input change wakes it.
    driver_->streamStart(PIN_SIGNAL_A, 4);
    driver_->processBlock(64);
    EXPECT_EQ(driver_->processCalls(), callsBefore + 1);
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"after 4", "render1 4 60"}));
    EXPECT_FALSE(driver_->sleeping());
}

TEST_F(RecorderTest, StoppingASilentOutputReportsAgainAndRestartsTheCountdown) {
    wakeUp();
    driver_->setInt(PIN_COMMAND, COMMAND_STOP_OUT, 10);
    driver_->processBlock(64);
    takeTrace();
    driver_->setInt(PIN_COMMAND, COMMAND_STOP_OUT, 5);
    driver_->processBlock(64);
    // 5 of the 10 remaining samples, then a fresh countdown of 64 from sample 5.
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"render1 0 5", "after 5", "stream 7 @5 0",
                                                     "render1 5 59"}));
    driver_->processBlock(64);
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"render1 0 5", "sleep"}));
}

TEST_F(RecorderTest, SetRendererWhileWindingDownWaitsForTheNextStream) {
    wakeUp();
    driver_->setInt(PIN_COMMAND, COMMAND_STOP_OUT, 10);
    driver_->processBlock(64);
    driver_->setInt(PIN_COMMAND, COMMAND_ALTERNATE, 0);
    driver_->processBlock(64);
    // Winding down still ends after the countdown (the renderer choice did not wake the module);
    // the countdown's rest is rendered by the module's renderer, now the alternate one.
    std::vector<std::string> trace = takeTrace();
    const std::vector<std::string> secondBlock = {"after 0", "render2 0 10", "sleep"};
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 3, trace.end()), secondBlock);

    driver_->streamStart(PIN_SIGNAL_A, 0);
    driver_->processBlock(64);
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"after 0", "render2 0 64"}));
}

TEST_F(RecorderTest, SetRendererWhileAwakeTakesEffectAtOnce) {
    wakeUp();
    driver_->setInt(PIN_COMMAND, COMMAND_ALTERNATE, 30);
    driver_->setInt(PIN_COMMAND, COMMAND_MAIN, 50);
    driver_->processBlock(64);
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"render1 0 30", "after 30", "render2 30 20",
                                                     "after 50", "render1 50 14"}));
}

TEST_F(RecorderTest, ARendererThatStartsAStreamWakesTheModuleMidSpan) {
    wakeUp();
    driver_->setInt(PIN_COMMAND, COMMAND_STOP_OUT, 10);
    driver_->processBlock(64);
    takeTrace();
    driver_->setInt(PIN_COMMAND, COMMAND_START_IN_RENDERER, 0);
    driver_->processBlock(64);
    driver_->processBlock(64);
    // The countdown's 10 samples, during which Out starts streaming; the rest of the span and the
    // following block with the module's renderer, no sleep.
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"after 0", "render1 0 10", "stream 7 @0 1",
                                                     "render1 10 54", "render1 0 64"}));
    EXPECT_FALSE(driver_->sleeping());
}

TEST_F(RecorderTest, ReleaseToZeroReleasesTheHostOnce) {
    const int32_t referencesWithModule = audio_.referenceCount();
    EXPECT_EQ(referencesWithModule, 1); // the module's QueryInterface
    mp::IMpPlugin* module = driver_->plugin();
    EXPECT_EQ(module->AddRef(), 2);
    EXPECT_EQ(module->Release(), 1);
    EXPECT_EQ(audio_.releaseCalls(), 0);
    driver_.reset(); // the driver's Release takes the count to 0
    EXPECT_EQ(audio_.releaseCalls(), 1);
    EXPECT_EQ(audio_.referenceCount(), 0);
}

} // namespace
} // namespace sdk3test
