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
    void restartCountdown() { countdown_ = reload_; }

    // Pin variables, in pin order.
    float* gate_ = nullptr;
    int16_t idIn_ = 0;
    float* releaseRatioIn_ = nullptr;
    float* fadeTimeIn_ = nullptr;
    float* timeScaleOut_ = nullptr;
    float* levelOut_ = nullptr;
    int16_t idOut_ = 0;
    int16_t active_ = 0;

    sdk2::SEPin* idOutPin_ = nullptr;
    sdk2::SEPin* levelPin_ = nullptr;
    sdk2::SEPin* timeScalePin_ = nullptr;
    bool levelConnected_ = false;

    float previousGate_ = -1.0f;
    int32_t rememberedId_ = 0;
    bool idChanged_ = false;     // until the first report of the ID input or release ratio
    float timeScale_ = 0.1f;     // [A]
    float releaseRatio_ = 0.01f; // [A] until the first report of pin 2
    float level_ = 1.0f;         // [B]
    float fadeStep_ = 0.0f;      // [B]; 0 when not fading
    int32_t fadeLength_ = 1;     // [B] until the first report of pin 3; at least 1
    int32_t fadeCounter_ = 0x7FFFFFFF;
    int32_t reload_ = 1025; // block size + 1
    int32_t countdown_ = 1025;
    bool sleepAllowed_ = true;
};

} // namespace voicemute
