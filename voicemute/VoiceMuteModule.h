// "Mute_Voice_Control_ID_JQ2008": runs once in every voice next to the polyphony control. At each
// gate-on it remembers the voice/group ID on its ID input and repeats it on its ID output. When a
// later note brings the same ID again, the voice has been taken over, and the module silences it:
// [A] by switching the envelope's time-scale control to the release ratio, [B] by fading a level
// control linearly from 1 to 0. After every change it keeps its outputs alive for one block plus
// one sample, then tells the host it may sleep.
#pragma once

#include "sdk2/SEModule_base.h"
#include "voicemute/VoiceMutePinIndex.h"

#include <cstdint>

namespace voicemute {

// Samples per unit of the fade-time input (sample rate x 0.01), shared by every instance of the
// library; each open writes it again.
float& samplesPerUnit();

class Module : public sdk2::SEModule_base {
public:
    using SEModule_base::SEModule_base;

    void open() override;
    bool getPinProperties(int32_t index, sdk2::SEPinProperties* properties) override;
    void onPinStatusChanged(sdk2::SEPin* pin) override;

    // The process functions, chosen once in open by the outputs' connections.
    void processTimeScale(int32_t bufferOffset, int32_t sampleFrames); // only [A] connected
    void processLevel(int32_t bufferOffset, int32_t sampleFrames);     // [A] not connected
    void processCombined(int32_t bufferOffset, int32_t sampleFrames);  // [A] and [B] connected

private:
    template <bool TimeScale, bool Level> void process(int32_t bufferOffset, int32_t sampleFrames);
    template <bool TimeScale, bool Level> void onGateOn();
    template <bool TimeScale, bool Level> void checkTakeOver();
    void restartCountdown() { m_countdown = m_reload; }

    // Pin variables, in pin order.
    float* m_gate = nullptr;
    int16_t m_idIn = 0;
    float* m_releaseRatioIn = nullptr;
    float* m_fadeTimeIn = nullptr;
    float* m_timeScaleOut = nullptr;
    float* m_levelOut = nullptr;
    int16_t m_idOut = 0;
    int16_t m_active = 0;

    sdk2::SEPin* m_idOutPin = nullptr;
    sdk2::SEPin* m_levelPin = nullptr;
    sdk2::SEPin* m_timeScalePin = nullptr;
    bool m_levelConnected = false;

    float m_previousGate = -1.0f;
    int32_t m_rememberedId = 0;
    bool m_idChanged = false;     // until the first report of the ID input or release ratio
    float m_timeScale = 0.1f;     // [A]
    float m_releaseRatio = 0.01f; // [A] until the first report of pin 2
    float m_level = 1.0f;         // [B]
    float m_fadeStep = 0.0f;      // [B]; 0 when not fading
    int32_t m_fadeLength = 1;     // [B] until the first report of pin 3; at least 1
    int32_t m_fadeCounter = 0x7FFFFFFF;
    int32_t m_reload = 1025; // block size + 1
    int32_t m_countdown = 1025;
    bool m_sleepAllowed = true;
};

} // namespace voicemute
