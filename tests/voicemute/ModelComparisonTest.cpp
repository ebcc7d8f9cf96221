// Random scripts of gate, ID, "Active", release ratio and fade time changes, played through the
// built module and replayed, call by call as the host made them, through a small model written
// from the module's description: every status report, every may-sleep request and every sample of
// both outputs must agree.
#include "VoiceMuteFixture.h"

#include <deque>
#include <random>

namespace voicemutetest {
namespace {

// A status report (opcode 0: pin, clock, status) or a may-sleep request (opcode 10: clock).
struct HostCall {
    int32_t opcode;
    int32_t pin;
    uint32_t clock;
    int32_t status;
    // The defaulted comparison checks all four fields, so comparing the two call vectors checks
    // order as well as content. A may-sleep request is recorded with pin 0 and status 0 both here
    // and in callsOf, so such requests match on their clock alone.
    bool operator==(const HostCall&) const = default;
};
// Lets gtest print each call when the two call vectors differ.
std::ostream& operator<<(std::ostream& out, const HostCall& c) {
    return out << "{op " << c.opcode << " pin " << c.pin << " @" << c.clock << " " << c.status
               << "}";
}

// One step of a sample input: its value from host time `at` on.
struct Step {
    // The value holds from `at` until a later step of the same pin. input() takes the last
    // matching step in vector order, so steps must be pushed in ascending `at`, as the script
    // does.
    uint64_t at;
    int32_t pin;
    float value;
};

// Each process call must be followed by afterProcess, and holdUnwritten must run once after all
// calls before the outputs are read.
class Model {
public:
    // steps_ is kept by reference, so the steps vector must outlive the model. Every clock passed
    // to process must lie below `samples`, because outputs are written with unchecked indexing.
    Model(bool timeScale, bool level, const std::vector<Step>& steps, size_t samples)
        : a_(timeScale), b_(level), steps_(steps), timeScaleOut_(samples, 0.0f),
          levelOut_(samples, 0.0f), written_(samples, false) {}

    // The level output's status is reported at open whichever outputs are connected.
    void open(uint32_t clock) { status(PIN_LEVEL_OUT, clock, sdk2::PIN_CHANGED_ONCE); }

    // listValue is used only for the ID and Active pins; the other pins read their sample steps at
    // `clock`. A new ID or ratio sets idChanged_, so the next process call checks for a release.
    // Every case but fade time reloads countdown_, which puts off the sleep request.
    void pinChanged(int32_t pin, uint32_t clock, double listValue) {
        switch (pin) {
        case PIN_ID_IN:
            idIn_ = static_cast<int16_t>(listValue);
            idChanged_ = true;
            countdown_ = reload_;
            break;
        case PIN_RELEASE_RATIO:
            ratio_ = input(PIN_RELEASE_RATIO, clock);
            idChanged_ = true;
            countdown_ = reload_;
            break;
        case PIN_FADE_TIME: {
            // The length is truncated toward zero, and anything under one sample becomes 1. That
            // keeps the later 1/fadeLength_ finite.
            const float samples = input(PIN_FADE_TIME, clock) * (kSampleRate * 0.01f);
            fadeLength_ = samples < 1.0f ? 1 : static_cast<int32_t>(samples);
            break;
        }
        case PIN_ACTIVE:
            active_ = static_cast<int16_t>(listValue);
            countdown_ = reload_;
            break;
        default:
            countdown_ = reload_;
            break;
        }
    }

    // The gate is read only at the block's first clock, so a gate change inside a block is seen at
    // the next call. A rising edge (previous ≤ 0, now > 0) remembers the current ID and clears
    // idChanged_, so an ID reported before the edge cannot release this note.
    void process(uint32_t c, int32_t k) {
        const float g = input(PIN_GATE, c);
        if (previousGate_ <= 0.0f && g > 0.0f) {
            idChanged_ = false;
            remembered_ = idIn_;
            status(PIN_ID_OUT, c, sdk2::PIN_CHANGED_ONCE);
            if (b_) {
                level_ = 1.0f;
                step_ = 0.0f;
                // 0x7FFFFFFF in counter_ marks that no fade is running.
                counter_ = 0x7FFFFFFF;
            }
            if (a_) {
                timeScale_ = 0.1f;
            }
            if (b_) {
                status(PIN_LEVEL_OUT, c, sdk2::PIN_CHANGED_ONCE);
            }
            if (a_) {
                status(PIN_TIME_SCALE_OUT, c, sdk2::PIN_CHANGED_ONCE);
            }
            countdown_ = reload_;
            sleepAllowed_ = true;
        }
        if (idChanged_) {
            idChanged_ = false;
            // A release needs Active nonzero, a nonzero ID, and that ID equal to the one
            // remembered at the rising edge. Clearing remembered_ keeps a repeat of the same ID
            // from releasing again before the next edge.
            if (active_ != 0 && idIn_ != 0 && idIn_ == remembered_) {
                remembered_ = 0;
                if (a_) {
                    timeScale_ = ratio_;
                    status(PIN_TIME_SCALE_OUT, c, sdk2::PIN_CHANGED_ONCE);
                }
                if (b_) {
                    status(PIN_LEVEL_OUT, c, sdk2::PIN_STREAMING);
                    level_ = 1.0f;
                    counter_ = fadeLength_;
                    // Example with fadeLength_ 4: step_ is 0.25, and a block of 4 or more samples
                    // outputs 0.75, 0.5, 0.25, 0. The zero status is reported at the fourth
                    // sample, c + 3.
                    step_ = 1.0f / static_cast<float>(fadeLength_);
                    sleepAllowed_ = false;
                }
                countdown_ = reload_;
            }
        }
        previousGate_ = g;
        // The decision is made once per block. If the fade ends within this block, counter_ counts
        // down sample by sample in the loop; otherwise it drops by the whole block here. With
        // step_ at 0 no fade can end.
        const bool fadeEnds = b_ && step_ != 0.0f && counter_ - k <= 0;
        if (b_ && !fadeEnds) {
            counter_ -= k;
        }
        for (int32_t i = 1; i <= k; ++i) {
            // Sample i of the block lands at clock c + i - 1, so i = 1 is the block's first
            // sample.
            const uint32_t t = c + static_cast<uint32_t>(i - 1);
            if (fadeEnds) {
                counter_ -= 1;
                if (counter_ == 0) {
                    level_ = 0.0f;
                    step_ = 0.0f;
                    status(PIN_LEVEL_OUT, t, sdk2::PIN_CHANGED_ONCE);
                    sleepAllowed_ = true;
                    countdown_ = reload_;
                    counter_ = 0x7FFFFFFF;
                }
            }
            if (b_) {
                level_ -= step_;
                levelOut_[t] = level_;
            }
            if (a_) {
                timeScaleOut_[t] = timeScale_;
            }
            written_[t] = true;
        }
    }

    void afterProcess(uint32_t c, int32_t k) {
        if (sleepAllowed_) {
            // While sleep is allowed, countdown_ drops by each block's length. Once it is ≤ 0, a
            // request is recorded at every later call until something reloads it. With blocks of
            // kBlock samples, reload_ = kBlock + 1 leaves 1 after the first block, so the request
            // comes after the second block.
            countdown_ -= k;
            if (countdown_ <= 0) {
                calls_.push_back({sdk2::HOST_SLEEP, 0, c, 0});
            }
        }
    }

    // Samples without a process call (the host let the module sleep) hold the last ones.
    void holdUnwritten() {
        // The loop starts at 1 and runs forward, so a run of unwritten samples takes the last
        // written value. An unwritten sample 0 keeps its initial 0.
        for (size_t t = 1; t < written_.size(); ++t) {
            if (!written_[t]) {
                timeScaleOut_[t] = timeScaleOut_[t - 1];
                levelOut_[t] = levelOut_[t - 1];
            }
        }
    }
    const std::vector<HostCall>& calls() const { return calls_; }
    const std::vector<float>& timeScaleOut() const { return timeScaleOut_; }
    const std::vector<float>& levelOut() const { return levelOut_; }

private:
    float input(int32_t pin, uint64_t t) const {
        float value = 0.0f;
        for (const Step& s : steps_) {
            if (s.pin == pin && s.at <= t) {
                value = s.value;
            }
        }
        return value;
    }
    void status(int32_t pin, uint32_t clock, int32_t status) {
        calls_.push_back({sdk2::HOST_SET_PIN_STATUS, pin, clock, status});
    }

    bool a_;
    bool b_;
    const std::vector<Step>& steps_;
    std::vector<float> timeScaleOut_;
    std::vector<float> levelOut_;
    std::vector<bool> written_;
    std::vector<HostCall> calls_;
    // Starting at -1 makes a positive gate at the first process call count as a rising edge.
    float previousGate_ = -1.0f;
    int16_t idIn_ = 0;
    int16_t active_ = 0;
    int32_t remembered_ = 0;
    bool idChanged_ = false;
    float timeScale_ = 0.1f;
    float ratio_ = 0.0f;
    float level_ = 1.0f;
    float step_ = 0.0f;
    int32_t fadeLength_ = 1;
    int64_t counter_ = 0x7FFFFFFF;
    int64_t reload_ = kBlock + 1;
    int64_t countdown_ = kBlock + 1;
    bool sleepAllowed_ = true;
};

// Keeps only the host's status reports and sleep requests, in the order made, in the same shape
// the model records them.
std::vector<HostCall> callsOf(const OlderModuleHost& host) {
    std::vector<HostCall> out;
    for (const auto& c : host.calls()) {
        if (c.kind != OlderCall::Kind::HostCall) {
            continue;
        }
        if (c.opcode == sdk2::HOST_SET_PIN_STATUS) {
            out.push_back({c.opcode, c.index, c.pointerClock(), c.value});
        } else if (c.opcode == sdk2::HOST_SLEEP) {
            out.push_back({c.opcode, 0, c.clock, 0});
        }
    }
    return out;
}

TEST_F(VoiceMute, RandomScriptsAgreeWithTheDescribedModel) {
    // The fixed seed makes the 300 scripts the same on every run; SCOPED_TRACE names the one that
    // fails.
    std::mt19937 random(2008);
    const auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int script = 0; script < 300; ++script) {
        SCOPED_TRACE("script " + std::to_string(script));
        Voice v;
        // Each connection, and Active, is on in three scripts out of four.
        v.timeScaleConnected = pick(0, 3) != 0;
        v.levelConnected = pick(0, 3) != 0;
        v.active = pick(0, 3) != 0 ? 1.0 : 0.0;
        v.id = pick(0, 3);
        v.gate = pick(0, 1);
        v.fadeTime = pick(0, 60) / 100.0;
        v.ratio = pick(1, 9) / 100.0;
        v.honourSleep = pick(0, 1) == 0;
        auto host = open(v);
        ASSERT_TRUE(host);

        // Sample inputs as steps from host time 0 (the values they start with), list inputs as the
        // values each of their reports brings, in order.
        std::vector<Step> steps = {{0, PIN_GATE, static_cast<float>(v.gate)},
                                   {0, PIN_RELEASE_RATIO, static_cast<float>(v.ratio)},
                                   {0, PIN_FADE_TIME, static_cast<float>(v.fadeTime)}};
        // The queues are indexed by pin number, so PIN_ID_IN and PIN_ACTIVE must be below 8. Each
        // pin's status event takes the next value from its queue, starting with the value the
        // script opens with.
        std::deque<double> listValues[8];
        listValues[PIN_ID_IN].push_back(v.id);
        listValues[PIN_ACTIVE].push_back(v.active);
        uint64_t at = 0;
        for (int op = 0; op < 60; ++op) {
            // One change in four comes at the same time as the one before; the others come 1 to 70
            // samples later.
            at += pick(0, 3) == 0 ? 0 : static_cast<uint64_t>(pick(1, 70));
            int32_t pin = PIN_GATE;
            double value = 0.0;
            switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2:
                // The gate is 0 one time in three, otherwise -0.5, 0 or 0.5, so rising edges,
                // falls and repeated levels all occur.
                pin = PIN_GATE, value = pick(0, 2) == 0 ? 0.0 : pick(-1, 1) * 0.5;
                break;
            case 3:
            case 4:
            case 5:
                pin = PIN_ID_IN, value = pick(0, 3);
                break;
            case 6:
                pin = PIN_ACTIVE, value = pick(0, 1);
                break;
            case 7:
                pin = PIN_RELEASE_RATIO, value = pick(1, 9) / 100.0;
                break;
            default:
                pin = PIN_FADE_TIME, value = pick(0, 150) / 100.0;
                break;
            }
            host->setInput(pin, value, at);
            if (pin == PIN_ID_IN || pin == PIN_ACTIVE) {
                listValues[pin].push_back(value);
            } else {
                steps.push_back({at, pin, static_cast<float>(value)});
            }
        }
        // The run goes 400 samples past the last change, and the model's outputs are sized to
        // match.
        const uint64_t end = at + 400;
        host->run(static_cast<int64_t>(end));

        // The process function is chosen by the connections: [A] runs when its output is
        // connected, [B] when its output is, or when [A]'s is not (the level function).
        Model model(v.timeScaleConnected, v.levelConnected || !v.timeScaleConnected, steps, end);
        for (const auto& c : host->calls()) {
            if (c.kind == OlderCall::Kind::Dispatch && c.opcode == sdk2::DISPATCH_OPEN) {
                model.open(c.clock);
            } else if (c.kind == OlderCall::Kind::Event && c.opcode == sdk2::EVENT_PIN_STATUS) {
                const auto pin = static_cast<int32_t>(c.pointer);
                double listValue = 0.0;
                if (pin == PIN_ID_IN || pin == PIN_ACTIVE) {
                    // An ASSERT here ends the whole test if the module reports a list pin more
                    // often than the script set it.
                    ASSERT_FALSE(listValues[pin].empty());
                    listValue = listValues[pin].front();
                    listValues[pin].pop_front();
                }
                model.pinChanged(pin, c.clock, listValue);
            } else if (c.kind == OlderCall::Kind::Process) {
                model.process(c.clock, c.value);
                // afterProcess comes second so that the sleep countdown sees any reload the block
                // made.
                model.afterProcess(c.clock, c.value);
            }
        }
        model.holdUnwritten();
        EXPECT_EQ(callsOf(*host), model.calls());
        for (int32_t pin : {PIN_TIME_SCALE_OUT, PIN_LEVEL_OUT}) {
            const auto& actual = host->outputHistory(pin);
            const auto& expected = pin == PIN_LEVEL_OUT ? model.levelOut() : model.timeScaleOut();
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t t = 0; t < actual.size(); ++t) {
                // The floats are compared exactly, so the model's arithmetic must match the
                // module's in both its operations and their order.
                ASSERT_EQ(actual[t], expected[t]) << "pin " << pin << " at " << t;
            }
        }
        // Stops at the first failing script rather than reporting the ones after it.
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace voicemutetest
