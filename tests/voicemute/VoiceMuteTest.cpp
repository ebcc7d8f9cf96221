// The voice mute control through the host: pins, open, gate-on, take-over, fade and sleep.
#include "VoiceMuteFixture.h"

#include <optional>

namespace voicemutetest {
namespace {

constexpr int32_t ONCE = sdk2::PIN_CHANGED_ONCE;
constexpr int32_t STREAMING = sdk2::PIN_STREAMING;

// Checks each of the eight descriptions field by field against getPinProperties, including that
// every pin is bound to a variable; the size check fails if index 8 is described too.
TEST_F(VoiceMute, PinsAreDescribedInOrderExactlyAsStated) {
    const struct {
        const char* name;
        int32_t direction, datatype;
        const char* defaultValue;
        const char* extra;
        int32_t flags;
    } expected[] = {
        {"Midi_to_CV:Gate", sdk2::DR_IN, sdk2::DT_FSAMPLE, nullptr, nullptr, 0},
        {"<Voice or Group ID (index)", sdk2::DR_IN, sdk2::DT_LIST16, nullptr, nullptr, 0x4000},
        {"Env.TimeScaler Release Ratio [A]", sdk2::DR_IN, sdk2::DT_FSAMPLE, "0.01",
         "0.1,0.001,0.1,0.001", 0},
        {"Mute Fade Time(ms) [B]", sdk2::DR_IN, sdk2::DT_FSAMPLE, "5.0", nullptr, 0},
        {"Env.TimeScaler Control [A]", sdk2::DR_OUT, sdk2::DT_FSAMPLE, nullptr, nullptr, 0},
        {"Level Control [B]", sdk2::DR_OUT, sdk2::DT_FSAMPLE, nullptr, nullptr, 0},
        {"Voice or Group ID (index)", sdk2::DR_OUT, sdk2::DT_LIST16, nullptr, nullptr, 0},
        {"Active", sdk2::DR_IN, sdk2::DT_LIST16, "0", "OFF,ON", 0},
    };
    auto host = open({});
    const auto& d = host->descriptions();
    ASSERT_EQ(d.size(), std::size(expected)) << "description 8 answers false";
    for (size_t i = 0; i < d.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_TRUE(d[i].getsPin);
        EXPECT_EQ(d[i].name, expected[i].name);
        EXPECT_EQ(d[i].raw.direction, expected[i].direction);
        EXPECT_EQ(d[i].raw.datatype, expected[i].datatype);
        EXPECT_EQ(d[i].defaultValue, expected[i].defaultValue
                                         ? std::optional<std::string>(expected[i].defaultValue)
                                         : std::nullopt);
        EXPECT_EQ(d[i].extra,
                  expected[i].extra ? std::optional<std::string>(expected[i].extra) : std::nullopt);
        EXPECT_EQ(d[i].raw.flags, expected[i].flags);
        EXPECT_NE(d[i].raw.variable, nullptr);
    }
}

// Collects only the host calls made between the open dispatch and the next dispatch: open must
// query the pin count and both connections before installing its process function, and then
// announce the level output once at the open clock.
TEST_F(VoiceMute, OpenAsksConnectionsOnceThenAnnouncesTheLevel) {
    auto host = open({});
    std::vector<std::pair<int32_t, int32_t>> calls; // opcode, index
    bool inOpen = false;
    for (const auto& c : host->calls()) {
        if (c.kind == OlderCall::Kind::Dispatch) {
            // Any other dispatch, such as a process call, ends the open window.
            inOpen = c.opcode == sdk2::DISPATCH_OPEN;
        } else if (inOpen && c.kind == OlderCall::Kind::HostCall) {
            calls.emplace_back(c.opcode, c.index);
        }
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {sdk2::HOST_GET_PIN_COUNT, 0},
        {sdk2::HOST_IS_PIN_CONNECTED, PIN_LEVEL_OUT},
        {sdk2::HOST_IS_PIN_CONNECTED, PIN_TIME_SCALE_OUT},
        {sdk2::HOST_PROCESS_ENTRY_CHANGED, 0},
        {sdk2::HOST_GET_SAMPLE_CLOCK, 0},
        {sdk2::HOST_SET_PIN_STATUS, PIN_LEVEL_OUT},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(statuses(*host, PIN_LEVEL_OUT),
              (std::vector<std::pair<uint32_t, int32_t>>{{host->clock(), ONCE}}));
}

TEST_F(VoiceMute, GateHighInTheFirstCallCountsAsGateOn) {
    for (double gate : {1.0, 0.0}) {
        SCOPED_TRACE(gate);
        auto host = start({.id = 5.0, .gate = gate});
        const uint32_t t0 = static_cast<uint32_t>(host->openTime());
        const auto idOut = host->statusCalls(PIN_ID_OUT);
        // With the gate at 0 nothing is announced and the ID output keeps 0; with it high the very
        // first call counts as a gate-on.
        if (gate <= 0.0) {
            EXPECT_TRUE(idOut.empty());
            EXPECT_EQ(host->pinValue(PIN_ID_OUT), 0.0);
            continue;
        }
        ASSERT_EQ(idOut.size(), 1u);
        EXPECT_EQ(idOut[0].pointerClock(), t0);
        EXPECT_EQ(idOut[0].value, ONCE);
        EXPECT_EQ(idOut[0].pinValue, 5.0) << "the ID output holds the ID when it is announced";
        // The ID output first, then [B], then [A].
        std::vector<int32_t> order;
        for (const auto& c : host->calls()) {
            if (c.kind == OlderCall::Kind::HostCall && c.opcode == sdk2::HOST_SET_PIN_STATUS) {
                order.push_back(c.index);
            }
        }
        // The first level status comes from open; the next three come from the gate-on.
        EXPECT_EQ(order, (std::vector<int32_t>{PIN_LEVEL_OUT, PIN_ID_OUT, PIN_LEVEL_OUT,
                                               PIN_TIME_SCALE_OUT}));
        // The gate-on leaves level 1 and time scale 0.1 from the first sample.
        EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, host->openTime()), 1.0f);
        EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, host->openTime()), 0.1f);
    }
}

// A new note with some ID reaches this voice's ID input; only the remembered ID, with "Active" ON,
// silences the voice.
TEST_F(VoiceMute, TakeOverNeedsActiveAndTheRememberedNonZeroId) {
    const struct {
        const char* what;
        double active;
        double remembered;
        std::vector<double> changes; // ID input values reported at the same clock
        double activeLater;          // "Active" one block later
        bool silenced;
    } cases[] = {
        {"same ID, Active ON", 1, 3, {3}, 1, true},
        {"same ID while OFF is forgotten when switched ON", 0, 3, {3}, 1, false},
        {"other ID", 1, 3, {4}, 1, false},
        {"ID 0 never silences", 1, 0, {0}, 1, false},
        {"two changes: only the last counts (other)", 1, 3, {3, 4}, 1, false},
        {"two changes: only the last counts (same)", 1, 3, {4, 3}, 1, true},
    };
    // Each case runs with ratio 0.02 and a 100-sample fade over three blocks, so a silenced voice
    // has finished its fade by the last sample: time scale 0.02 and level 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = start({.active = c.active, .id = c.remembered});
        const uint64_t t1 = host->now();
        for (double id : c.changes) {
            host->setInput(PIN_ID_IN, id, t1);
        }
        // Turning Active on a block later only restarts the sleep countdown and does not rerun the
        // check, which is what the second case depends on.
        host->setInput(PIN_ACTIVE, c.activeLater, t1 + kBlock);
        host->run(3 * kBlock);
        bool streamed = false;
        for (const auto& [clock, status] : statuses(*host, PIN_LEVEL_OUT)) {
            streamed |= status == STREAMING;
        }
        EXPECT_EQ(streamed, c.silenced);
        const uint64_t last = host->now() - 1;
        EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, last), c.silenced ? 0.02f : 0.1f);
        EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, last), c.silenced ? 0.0f : 1.0f);
    }
}

// A new release ratio is checked like an ID change: with the remembered ID still on the input,
// the voice is taken over at the new ratio.
TEST_F(VoiceMute, ReleaseRatioReportAlsoRunsTheTakeOverCheck) {
    auto host = start({});
    // Twelve samples into the block, so the call is split there and the take-over starts exactly
    // at t1, with the new ratio on [A] and the first faded level, 1 - 0.01.
    const uint64_t t1 = host->now() + 12;
    host->setInput(PIN_RELEASE_RATIO, 0.04, t1);
    host->run(kBlock);
    EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, t1 - 1), 0.1f);
    EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, t1), 0.04f);
    EXPECT_NEAR(sampleAt(*host, PIN_LEVEL_OUT, t1), 0.99, 1e-5);
}

TEST_F(VoiceMute, HundredSampleFadeOverSixtyFourSampleCalls) {
    auto host = start({});
    const uint64_t t1 = host->now();
    host->setInput(PIN_ID_IN, 3.0, t1);
    // Take-over at t1 with 100 samples: the first call counts 100 down to 36, and in the second,
    // minus(36, 64) is negative, so the per-sample loop reaches zero at t1 + 99.
    host->run(3 * kBlock);
    // First call 0.99 ... 0.36, second call 0.35 ... 0.01 and exactly 0.0 at its 36th sample.
    for (int n = 1; n <= 99; ++n) {
        EXPECT_NEAR(sampleAt(*host, PIN_LEVEL_OUT, t1 + n - 1), 1.0 - n / 100.0, 1e-5) << n;
    }
    EXPECT_NEAR(sampleAt(*host, PIN_LEVEL_OUT, t1 + 63), 0.36, 1e-5);
    // Exactly 0 from sample 99 on, not merely near it, because the end sample sets the level to 0
    // and clears the step.
    for (uint64_t t = t1 + 99; t < host->now(); ++t) {
        EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, t), 0.0f) << t - t1;
    }
    const uint32_t open = static_cast<uint32_t>(host->openTime());
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {open, ONCE},                                    // open
        {open, ONCE},                                    // gate-on
        {static_cast<uint32_t>(t1), STREAMING},          // take-over
        {static_cast<uint32_t>(t1 + kBlock + 35), ONCE}, // the fade's last sample
    };
    EXPECT_EQ(statuses(*host, PIN_LEVEL_OUT), expected);
    // [A] switches to the release ratio 0.02 at the same sample as the take-over.
    EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, t1), 0.02f);
}

// The gate drop at t1 + 20 sets the previous gate to 0, so the rise at t1 + 40 is a gate-on: it
// stops the fade after 40 samples (last faded value 0.60), restores level 1 and time scale 0.1,
// and sends the last level status at that clock.
TEST_F(VoiceMute, GateOnDuringAFadeRestoresFullLevel) {
    auto host = start({});
    const uint64_t t1 = host->now();
    host->setInput(PIN_ID_IN, 3.0, t1);
    host->setInput(PIN_GATE, 0.0, t1 + 20);
    host->setInput(PIN_GATE, 1.0, t1 + 40);
    host->run(2 * kBlock);
    for (int n = 1; n <= 40; ++n) {
        EXPECT_NEAR(sampleAt(*host, PIN_LEVEL_OUT, t1 + n - 1), 1.0 - n / 100.0, 1e-5) << n;
    }
    for (uint64_t t = t1 + 40; t < host->now(); ++t) {
        EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, t), 1.0f) << t - t1;
        EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, t), 0.1f) << t - t1;
    }
    EXPECT_EQ(statuses(*host, PIN_LEVEL_OUT).back(),
              (std::pair<uint32_t, int32_t>{static_cast<uint32_t>(t1 + 40), ONCE}));
}

// Samples of a fade: the input value x 100 at 10 kHz, truncated toward zero, at least 1.
TEST_F(VoiceMute, FadeLengthFollowsTheFadeTimeInput) {
    // E.g. 0.255 x 100 = 25.5 truncates to 25; 0, -2 and 0.001 x 100 = 0.1 are all below 1 and
    // give 1 sample, whose fade ends at its first sample, t1.
    const struct {
        double fadeTime;
        int length;
    } cases[] = {{1.0, 100}, {0.255, 25}, {0.5, 50}, {0.0, 1}, {-2.0, 1}, {0.001, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fadeTime);
        auto host = start({.fadeTime = c.fadeTime});
        // Seven samples into the block, so the call is split and the fade starts mid-block.
        const uint64_t t1 = host->now() + 7;
        host->setInput(PIN_ID_IN, 3.0, t1);
        host->run(3 * kBlock);
        EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, t1 - 1), 1.0f);
        if (c.length > 1) {
            EXPECT_GT(sampleAt(*host, PIN_LEVEL_OUT, t1 + c.length - 2), 0.0f);
        }
        EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, t1 + c.length - 1), 0.0f);
        const auto s = statuses(*host, PIN_LEVEL_OUT);
        // Open, gate-on, streaming at t1, and the end at t1 + length - 1.
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(s[2], (std::pair<uint32_t, int32_t>{static_cast<uint32_t>(t1), STREAMING}));
        EXPECT_EQ(s[3],
                  (std::pair<uint32_t, int32_t>{static_cast<uint32_t>(t1 + c.length - 1), ONCE}));
    }
}

// Samples per unit belong to the library: the last open sets them for every instance.
TEST_F(VoiceMute, LastOpenSetsTheFadeScaleOfEveryInstance) {
    // The second instance opens at 20 kHz and rewrites the shared samples per unit to 200; the
    // first instance picks this up only when its fade time is reported again, giving 1.0 x 200 =
    // 200 samples, ending at t1 + 199.
    auto first = start({});
    std::string error;
    auto second =
        OlderModuleHost::create(plugin(), {.blockSize = kBlock, .sampleRate = 20000.0f}, error);
    ASSERT_TRUE(second) << error;
    second->open();
    // The first instance hears its fade time again: 1.0 now means 200 samples.
    const uint64_t t1 = first->now();
    first->setInput(PIN_FADE_TIME, 1.0, t1);
    first->setInput(PIN_ID_IN, 3.0, t1);
    first->run(4 * kBlock);
    EXPECT_GT(sampleAt(*first, PIN_LEVEL_OUT, t1 + 198), 0.0f);
    EXPECT_EQ(sampleAt(*first, PIN_LEVEL_OUT, t1 + 199), 0.0f);
}

// With [B] unconnected the time-scale function runs: the take-over switches [A] to 0.05 and holds
// it, the level output is never written and sends no status after open's, and because this path
// never turns sleep off, the countdown runs from the take-over.
TEST_F(VoiceMute, OnlyTimeScaleConnectedSwitchesTheRatioAndNothingElse) {
    auto host = start({.levelConnected = false, .ratio = 0.05});
    const uint64_t t1 = host->now();
    host->setInput(PIN_ID_IN, 3.0, t1);
    host->run(4 * kBlock);
    EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, t1 - 1), 0.1f);
    EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, t1), 0.05f);
    EXPECT_EQ(sampleAt(*host, PIN_TIME_SCALE_OUT, host->now() - 1), 0.05f);
    EXPECT_EQ(statuses(*host, PIN_LEVEL_OUT).size(), 1u) << "only the one from open";
    for (float level : host->outputHistory(PIN_LEVEL_OUT)) {
        EXPECT_EQ(level, 0.0f) << "the level output is never written";
    }
    // Still offers sleep: one block plus one sample after the take-over.
    bool sleptAfter = false;
    // The countdown of 65 restarted at t1 leaves 1 after the first call and expires in the call
    // starting at t1 + kBlock.
    for (const auto& c : host->hostCalls(sdk2::HOST_SLEEP)) {
        sleptAfter |= c.clock >= static_cast<uint32_t>(t1 + kBlock);
    }
    EXPECT_TRUE(sleptAfter);
}

// With [A] unconnected the level function runs even though [B] is unconnected too; ID 7 at t1 + 10
// does not match the remembered 4, so nothing is silenced, and the gate rise at t1 + kBlock
// remembers and announces 7.
TEST_F(VoiceMute, NeitherOutputConnectedStillFollowsGateOnsOnTheIdOutput) {
    auto host = start({.timeScaleConnected = false, .levelConnected = false, .id = 4.0});
    const uint64_t t1 = host->now();
    host->setInput(PIN_GATE, 0.0, t1);
    host->setInput(PIN_ID_IN, 7.0, t1 + 10);
    host->setInput(PIN_GATE, 1.0, t1 + kBlock);
    host->run(2 * kBlock);
    const auto idOut = host->statusCalls(PIN_ID_OUT);
    ASSERT_EQ(idOut.size(), 2u);
    EXPECT_EQ(idOut[0].pinValue, 4.0);
    EXPECT_EQ(idOut[1].pinValue, 7.0);
    EXPECT_EQ(idOut[1].pointerClock(), static_cast<uint32_t>(t1 + kBlock));
    EXPECT_EQ(host->pinValue(PIN_ID_OUT), 7.0);
    // The level function runs: [B] is written, [A] is not.
    EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, t1), 1.0f);
    // The level function gives [A] neither a status nor a written sample.
    EXPECT_TRUE(host->statusCalls(PIN_TIME_SCALE_OUT).empty());
    for (float v : host->outputHistory(PIN_TIME_SCALE_OUT)) {
        EXPECT_EQ(v, 0.0f);
    }
}

// Which process calls sent the may-sleep opcode.
std::vector<bool> sleepPerCall(const OlderModuleHost& host) {
    // One entry per process call; a sleep host call marks the most recent one, and a sleep call
    // before the first process call is ignored.
    std::vector<bool> slept;
    for (const auto& c : host.calls()) {
        if (c.kind == OlderCall::Kind::Process) {
            slept.push_back(false);
        } else if (c.kind == OlderCall::Kind::HostCall && c.opcode == sdk2::HOST_SLEEP &&
                   !slept.empty()) {
            slept.back() = true;
        }
    }
    return slept;
}

TEST_F(VoiceMute, SleepIsOfferedOneBlockPlusOneSampleAfterTheLastChangeNeverWhileFading) {
    auto host = start({});
    host->run(2 * kBlock);
    host->setInput(PIN_ID_IN, 3.0, host->now()); // take-over in call 3, the fade ends in call 4
    host->run(4 * kBlock);
    // Call 1's gate-on leaves the countdown at 1, so sleep comes in calls 2 and 3; call 4's
    // take-over turns sleep off for the fade; call 5 ends the fade and restarts the countdown,
    // again leaving 1, so sleep returns in calls 6 and 7.
    const std::vector<bool> expected = {false, true, true, false, false, true, true};
    EXPECT_EQ(sleepPerCall(*host), expected);
}

TEST_F(VoiceMute, SleepingModuleHoldsItsOutputsUntilAnInputChanges) {
    // With honourSleep the host stops calling process once sleep is requested, so only two calls
    // are recorded; the ID report at t1 wakes it, the held level is still 1 just before, and the
    // fade starts at t1.
    auto host = start({.honourSleep = true});
    host->run(3 * kBlock);
    EXPECT_TRUE(host->asleep());
    EXPECT_EQ(sleepPerCall(*host), (std::vector<bool>{false, true}));
    const uint64_t t1 = host->now() + 5;
    host->setInput(PIN_ID_IN, 3.0, t1);
    host->run(kBlock);
    EXPECT_FALSE(host->asleep()) << "fading";
    EXPECT_EQ(sampleAt(*host, PIN_LEVEL_OUT, t1 - 1), 1.0f);
    EXPECT_NEAR(sampleAt(*host, PIN_LEVEL_OUT, t1), 0.99, 1e-5);
}

} // namespace
} // namespace voicemutetest
