#include "voicemute/VoiceMuteModule.h"

#include <cmath>
#include <limits>

namespace voicemute {

using namespace sdk2;

namespace {

constexpr int32_t kNotFading = 0x7FFFFFFF;

// Counters run with 32-bit wrap-around, as the host's clock does, and never overflow.
int32_t minus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

float& samplesPerUnit() {
    static float value = 441.0f;
    return value;
}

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
        return describe(&m_gate, DR_IN, DT_FSAMPLE, "Midi_to_CV:Gate", nullptr, nullptr, 0);
    case PIN_ID_IN:
        return describe(&m_idIn, DR_IN, DT_LIST16, "<Voice or Group ID (index)", nullptr, nullptr,
                        IO_HOST_FLAG_4000);
    case PIN_RELEASE_RATIO:
        return describe(&m_releaseRatioIn, DR_IN, DT_FSAMPLE, "Env.TimeScaler Release Ratio [A]",
                        "0.01", "0.1,0.001,0.1,0.001", 0);
    case PIN_FADE_TIME:
        return describe(&m_fadeTimeIn, DR_IN, DT_FSAMPLE, "Mute Fade Time(ms) [B]", "5.0", nullptr,
                        0);
    case PIN_TIME_SCALE_OUT:
        return describe(&m_timeScaleOut, DR_OUT, DT_FSAMPLE, "Env.TimeScaler Control [A]", nullptr,
                        nullptr, 0);
    case PIN_LEVEL_OUT:
        return describe(&m_levelOut, DR_OUT, DT_FSAMPLE, "Level Control [B]", nullptr, nullptr, 0);
    case PIN_ID_OUT:
        return describe(&m_idOut, DR_OUT, DT_LIST16, "Voice or Group ID (index)", nullptr, nullptr,
                        0);
    case PIN_ACTIVE:
        return describe(&m_active, DR_IN, DT_LIST16, "Active", "0", "OFF,ON", 0);
    default:
        return false;
    }
}

void Module::open() {
    SEModule_base::open();
    m_reload = getBlockSize() + 1;
    samplesPerUnit() = getSampleRate() * 0.01f;
    if (getPinCount() < PIN_COUNT) {
        return; // the host gave fewer pins than described: stay silent rather than touch them
    }
    m_idOutPin = getPin(PIN_ID_OUT);
    m_levelPin = getPin(PIN_LEVEL_OUT);
    m_timeScalePin = getPin(PIN_TIME_SCALE_OUT);
    m_levelConnected = m_levelPin->isConnected();
    if (m_timeScalePin->isConnected()) {
        if (m_levelConnected) {
            setProcessFunction<&Module::processCombined>();
        } else {
            setProcessFunction<&Module::processTimeScale>();
        }
    } else {
        setProcessFunction<&Module::processLevel>();
    }
    m_previousGate = -1.0f;
    m_rememberedId = 0;
    m_idOut = 0;
    m_timeScale = 0.1f;
    m_level = 1.0f;
    m_fadeStep = 0.0f;
    m_countdown = m_reload;
    m_sleepAllowed = true;
    m_levelPin->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
}

void Module::onPinStatusChanged(SEPin* pin) {
    switch (pin->getIndex()) {
    case PIN_ID_IN:
        m_idChanged = true;
        restartCountdown();
        break;
    case PIN_RELEASE_RATIO:
        m_releaseRatio = pin->getValue();
        m_idChanged = true;
        restartCountdown();
        break;
    case PIN_FADE_TIME: {
        // Truncated toward zero, at least one sample; a value beyond the counter's range (or not
        // a number) cannot make the conversion overflow.
        const float samples = pin->getValue() * samplesPerUnit();
        if (!(samples >= 1.0f)) {
            m_fadeLength = 1;
        } else if (samples >= 2147483520.0f) { // the largest float below 2^31
            m_fadeLength = std::numeric_limits<int32_t>::max();
        } else {
            m_fadeLength = static_cast<int32_t>(samples);
        }
        break;
    }
    default:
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

template <bool TimeScale, bool Level> void Module::onGateOn() {
    m_idChanged = false;
    m_rememberedId = m_idIn;
    m_idOut = m_idIn;
    m_idOutPin->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    if constexpr (Level) {
        m_level = 1.0f;
        m_fadeStep = 0.0f;
        m_fadeCounter = kNotFading;
    }
    if constexpr (TimeScale) {
        m_timeScale = 0.1f;
    }
    if constexpr (Level) {
        m_levelPin->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    }
    if constexpr (TimeScale) {
        m_timeScalePin->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    }
    restartCountdown();
    m_sleepAllowed = true;
}

template <bool TimeScale, bool Level> void Module::checkTakeOver() {
    m_idChanged = false;
    if (m_active == 0 || m_idIn == 0 || m_idIn != m_rememberedId) {
        return;
    }
    m_rememberedId = 0; // a voice is silenced once per gate-on
    if constexpr (TimeScale) {
        m_timeScale = m_releaseRatio;
        m_timeScalePin->transmitStatus(SampleClock(), PIN_CHANGED_ONCE);
    }
    if constexpr (Level) {
        m_levelPin->transmitStatus(SampleClock(), PIN_STREAMING);
        m_level = 1.0f;
        m_fadeCounter = m_fadeLength;
        m_fadeStep = 1.0f / static_cast<float>(m_fadeLength);
        m_sleepAllowed = false;
    }
    restartCountdown();
}

template <bool TimeScale, bool Level>
void Module::process(int32_t bufferOffset, int32_t sampleFrames) {
    const float gate = m_gate[bufferOffset]; // only the call's first sample is looked at
    if (m_previousGate <= 0.0f && gate > 0.0f) {
        onGateOn<TimeScale, Level>();
    }
    if (m_idChanged) {
        checkTakeOver<TimeScale, Level>();
    }
    m_previousGate = gate;

    if (Level && m_fadeStep != 0.0f && minus(m_fadeCounter, sampleFrames) <= 0) {
        // The fade ends in this call: the one place with a per-sample end test.
        for (int32_t i = 0; i < sampleFrames; ++i) {
            m_fadeCounter = minus(m_fadeCounter, 1);
            if (m_fadeCounter == 0) {
                m_level = 0.0f;
                m_fadeStep = 0.0f;
                m_levelPin->transmitStatus(SampleClock() + static_cast<uint32_t>(i),
                                           PIN_CHANGED_ONCE);
                m_sleepAllowed = true;
                restartCountdown();
                m_fadeCounter = kNotFading;
            }
            m_level -= m_fadeStep;
            m_levelOut[bufferOffset + i] = m_level;
            if constexpr (TimeScale) {
                m_timeScaleOut[bufferOffset + i] = m_timeScale;
            }
        }
    } else {
        if constexpr (Level) {
            m_fadeCounter = minus(m_fadeCounter, sampleFrames);
            for (int32_t i = 0; i < sampleFrames; ++i) {
                m_level -= m_fadeStep;
                m_levelOut[bufferOffset + i] = m_level;
            }
        }
        if constexpr (TimeScale) {
            for (int32_t i = 0; i < sampleFrames; ++i) {
                m_timeScaleOut[bufferOffset + i] = m_timeScale;
            }
        }
    }

    if (m_sleepAllowed) {
        if (m_countdown > 0) {
            m_countdown -= sampleFrames;
        }
        if (m_countdown <= 0) {
            callHost(HOST_SLEEP);
        }
    }
}

} // namespace voicemute
