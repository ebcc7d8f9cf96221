/*
 * Binds each pin index to a member variable, picks one of three process functions in open from the
 * output connections, turns input reports into flags and a fade length in onPinStatusChanged, and
 * acts on those flags at the start of each process call. process tests for a gate rise before a
 * pending take-over, and onGateOn clears idChanged_, so an ID reported in the same call as a
 * gate-on is only remembered, never acted on. The fade is driven by level_, fadeStep_ and
 * fadeCounter_. A countdown of one block plus one sample, restarted by every change, decides when
 * the host is asked to let the module sleep.
 */
#include "voicemute/VoiceMuteModule.h"

#include <cmath>
#include <limits>

namespace voicemute {

using namespace sdk2;

namespace {

// Held in fadeCounter_ when no fade runs; with fadeStep_ at 0 the counter's value is not
// consulted, and even after subtracting a block it stays positive.
constexpr int32_t kNotFading = 0x7FFFFFFF;

// Counters run with 32-bit wrap-around, as the host's clock does, and never overflow.
int32_t minus(int32_t a, int32_t b) {
    // Subtracts through uint32_t so the difference wraps modulo 2^32 instead of overflowing a
    // signed int; e.g. minus(100, 64) is 36 and minus(36, 64) is -28, and the negative result is
    // what tells process that the fade ends within this call.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

// A function-local static, so one value is shared by every Module in the library; open overwrites
// it, and a fade length already computed keeps the value that was in use when its fade time was
// reported.
float& samplesPerUnit() {
    static float value = 441.0f;
    return value;
}

// Fills the host's record for one pin and binds it to the member the host writes or reads; indices
// follow the Pin order, and any other index answers false.
bool Module::getPinProperties(int32_t index, SEPinProperties* p) {
    const auto describe = [p](void* variable, int32_t direction, int32_t datatype, const char* name,
                              const char* defaultValue, const char* extra, int32_t flags) {
        p->variable = variable;
        p->direction = direction;
        p->datatype = datatype;
        p->name = name;
        p->defaultValue = defaultValue;
        p->extra = extra;
        p->flags = flags;
        return true;
    };
    switch (index) {
    case PIN_GATE:
        return describe(&gate_, DR_IN, DT_FSAMPLE, "Midi_to_CV:Gate", nullptr, nullptr, 0);
    case PIN_ID_IN:
        return describe(&idIn_, DR_IN, DT_LIST16, "<Voice or Group ID (index)", nullptr, nullptr,
                        IO_HOST_FLAG_4000);
    case PIN_RELEASE_RATIO:
        return describe(&releaseRatioIn_, DR_IN, DT_FSAMPLE, "Env.TimeScaler Release Ratio [A]",
                        "0.01", "0.1,0.001,0.1,0.001", 0);
    case PIN_FADE_TIME:
        return describe(&fadeTimeIn_, DR_IN, DT_FSAMPLE, "Mute Fade Time(ms) [B]", "5.0", nullptr,
                        0);
    case PIN_TIME_SCALE_OUT:
        return describe(&timeScaleOut_, DR_OUT, DT_FSAMPLE, "Env.TimeScaler Control [A]", nullptr,
                        nullptr, 0);
    case PIN_LEVEL_OUT:
        return describe(&levelOut_, DR_OUT, DT_FSAMPLE, "Level Control [B]", nullptr, nullptr, 0);
    case PIN_ID_OUT:
        return describe(&idOut_, DR_OUT, DT_LIST16, "Voice or Group ID (index)", nullptr, nullptr,
                        0);
    case PIN_ACTIVE:
        return describe(&active_, DR_IN, DT_LIST16, "Active", "0", "OFF,ON", 0);
    default:
        return false;
    }
}

void Module::open() {
    SEModule_base::open();
    // With 64-sample blocks reload_ is 65: after a change the first call leaves countdown_ at 1,
    // and the second drives it to -63 and asks to sleep.
    reload_ = getBlockSize() + 1;
    // E.g. 10 kHz gives 100 samples per unit of the fade-time input; this is written before the
    // pin check, so even an early return changes it for every instance.
    samplesPerUnit() = getSampleRate() * 0.01f;
    if (getPinCount() < PIN_COUNT) {
        return; // the host gave fewer pins than described: stay silent rather than touch them
    }
    idOutPin_ = getPin(PIN_ID_OUT);
    levelPin_ = getPin(PIN_LEVEL_OUT);
    timeScalePin_ = getPin(PIN_TIME_SCALE_OUT);
    levelConnected_ = levelPin_->isConnected();
    // Both connected gives the combined function and only [A] gives the time-scale function;
    // whenever [A] is unconnected the level function is taken, whether or not [B] is connected.
    if (timeScalePin_->isConnected()) {
        if (levelConnected_) {
            setProcessFunction<&Module::processCombined>();
        } else {
            setProcessFunction<&Module::processTimeScale>();
        }
    } else {
        setProcessFunction<&Module::processLevel>();
    }
    // -1 makes a first-call gate above 0 count as a rise, so a note already held at open still
    // gets its gate-on.
    previousGate_ = -1.0f;
    rememberedId_ = 0;
    idOut_ = 0;
    timeScale_ = 0.1f;
    level_ = 1.0f;
    fadeStep_ = 0.0f;
    countdown_ = reload_;
    sleepAllowed_ = true;
    levelPin_->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
}

void Module::onPinStatusChanged(SEPin* pin) {
    switch (pin->getIndex()) {
    case PIN_ID_IN:
        // Only a flag: the check waits for process, so several reports at one clock are judged on
        // the last ID value.
        idChanged_ = true;
        restartCountdown();
        break;
    case PIN_RELEASE_RATIO:
        // The new ratio is also handled as an ID change, so a take-over can start here while the
        // remembered ID is still on the input.
        releaseRatio_ = pin->getValue();
        idChanged_ = true;
        restartCountdown();
        break;
    case PIN_FADE_TIME: {
        // Truncated toward zero, at least one sample; a value beyond the counter's range (or not
        // a number) cannot make the conversion overflow.
        const float samples = pin->getValue() * samplesPerUnit();
        // Written as a negated >= so NaN, which fails every comparison, also lands here; e.g.
        // 0.001 x 100 = 0.1 gives 1 sample.
        if (!(samples >= 1.0f)) {
            fadeLength_ = 1;
        } else if (samples >= 2147483520.0f) { // the largest float below 2^31
            fadeLength_ = std::numeric_limits<int32_t>::max();
        } else {
            // E.g. 0.255 x 100 = 25.5 truncates to 25 samples.
            fadeLength_ = static_cast<int32_t>(samples);
        }
        break;
    }
    default:
        // Gate, Active and any other report only restart the sleep countdown; a fade-time report
        // does not restart it.
        restartCountdown();
        break;
    }
}

void Module::processTimeScale(int32_t bufferOffset, int32_t sampleFrames) {
    process<true, false>(bufferOffset, sampleFrames);
}

void Module::processLevel(int32_t bufferOffset, int32_t sampleFrames) {
    process<false, true>(bufferOffset, sampleFrames);
}

void Module::processCombined(int32_t bufferOffset, int32_t sampleFrames) {
    process<true, true>(bufferOffset, sampleFrames);
}

// Clears any pending ID change so no take-over fires in the same call, and stops a running fade
// with level 1, which is how a gate-on mid-fade restores full level; statuses go out as ID output,
// then [B], then [A].
template <bool TimeScale, bool Level> void Module::onGateOn() {
    idChanged_ = false;
    rememberedId_ = idIn_;
    idOut_ = idIn_;
    idOutPin_->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    if constexpr (Level) {
        level_ = 1.0f;
        fadeStep_ = 0.0f;
        fadeCounter_ = kNotFading;
    }
    if constexpr (TimeScale) {
        timeScale_ = 0.1f;
    }
    if constexpr (Level) {
        levelPin_->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    }
    if constexpr (TimeScale) {
        timeScalePin_->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    }
    restartCountdown();
    sleepAllowed_ = true;
}

template <bool TimeScale, bool Level> void Module::checkTakeOver() {
    idChanged_ = false;
    // The flag is cleared before the test, so an ID heard while Active is off is not reconsidered
    // when Active later turns on; silencing needs Active on and a non-zero ID equal to the one
    // remembered at the last gate-on.
    if (active_ == 0 || idIn_ == 0 || idIn_ != rememberedId_) {
        return;
    }
    rememberedId_ = 0; // a voice is silenced once per gate-on
    if constexpr (TimeScale) {
        timeScale_ = releaseRatio_;
        timeScalePin_->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    }
    if constexpr (Level) {
        // Announced as streaming because the level changes every sample until the fade end sends a
        // single-change status.
        levelPin_->transmitStatus(SampleClock(), PIN_STREAMING);
        level_ = 1.0f;
        fadeCounter_ = fadeLength_;
        // E.g. 100 samples gives a step of 0.01; sleep stays off until the fade ends, but only on
        // the paths that write the level.
        fadeStep_ = 1.0f / static_cast<float>(fadeLength_);
        sleepAllowed_ = false;
    }
    restartCountdown();
}

template <bool TimeScale, bool Level>
void Module::process(int32_t bufferOffset, int32_t sampleFrames) {
    const float gate = gate_[bufferOffset]; // only the call's first sample is looked at
    if (previousGate_ <= 0.0f && gate > 0.0f) {
        onGateOn<TimeScale, Level>();
    }
    // Runs after the gate test, so a gate-on in this call has already cleared the flag.
    if (idChanged_) {
        checkTakeOver<TimeScale, Level>();
    }
    previousGate_ = gate;

    // Taken when the counter reaches zero within this call: e.g. 36 samples left and 64 frames
    // gives -28, so each sample is counted down and the end lands at sample 35 of the call.
    if (Level && fadeStep_ != 0.0f && minus(fadeCounter_, sampleFrames) <= 0) {
        // The fade ends in this call: the one place with a per-sample end test.
        for (int32_t i = 0; i < sampleFrames; ++i) {
            fadeCounter_ = minus(fadeCounter_, 1);
            if (fadeCounter_ == 0) {
                // Setting 0 here and clearing the step before the subtraction below keeps the
                // output exactly 0 from the end sample on, with no float residue.
                level_ = 0.0f;
                fadeStep_ = 0.0f;
                levelPin_->transmitStatus(SampleClock() + static_cast<uint32_t>(i),
                                          PIN_CHANGED_ONCE);
                sleepAllowed_ = true;
                // Restarting at the fade end means sleep is offered one block plus one sample
                // later.
                restartCountdown();
                fadeCounter_ = kNotFading;
            }
            level_ -= fadeStep_;
            levelOut_[bufferOffset + i] = level_;
            if constexpr (TimeScale) {
                timeScaleOut_[bufferOffset + i] = timeScale_;
            }
        }
    } else {
        if constexpr (Level) {
            // Counted down by the whole call; when no fade runs fadeStep_ is 0, so the level stays
            // constant.
            fadeCounter_ = minus(fadeCounter_, sampleFrames);
            for (int32_t i = 0; i < sampleFrames; ++i) {
                level_ -= fadeStep_;
                levelOut_[bufferOffset + i] = level_;
            }
        }
        if constexpr (TimeScale) {
            for (int32_t i = 0; i < sampleFrames; ++i) {
                timeScaleOut_[bufferOffset + i] = timeScale_;
            }
        }
    }

    if (sleepAllowed_) {
        // Stops decrementing at or below zero, and while it stays there each call with sleep
        // allowed asks the host again.
        if (countdown_ > 0) {
            countdown_ -= sampleFrames;
        }
        if (countdown_ <= 0) {
            callHost(HOST_SLEEP);
        }
    }
}

} // namespace voicemute
