// The older-interface test plug-in's module: a pin set that exercises every rule of pin
// allocation, two process functions to switch between, and MIDI commands that make it report what
// the framework did (TestPlugin2Protocol.h).
#pragma once

#include "sdk2/SEModule_base.h"
#include "tests/support/testplugin2/TestPlugin2Protocol.h"

namespace testplugin2 {

class TestModule : public sdk2::SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~TestModule() override;

    void open() override;
    void close() override;
    bool getPinProperties(int32_t index, sdk2::SEPinProperties* properties) override;
    void onPinStatusChanged(sdk2::SEPin* pin) override;
    void onMidiMessage(uint32_t sampleClock, int32_t message, int16_t value) override;
    void onNotify8() override;
    void onNotify8Index(int32_t index) override;
    void onCall12(int32_t value, int32_t index, void* pointer) override;

    void processCopy(int32_t bufferOffset, int32_t sampleFrames);
    void processNegate(int32_t bufferOffset, int32_t sampleFrames);
    void onDeferred();

private:
    void runCommand(uint8_t command, uint8_t argument, uint32_t sampleClock);
    void reportPin(int32_t index);
    void reportProcess(int32_t bufferOffset, int32_t sampleFrames);

    float* sampleIn_ = nullptr;  // pin 0
    float guiOnly_ = 0.0f;       // description 1, no pin
    int16_t listIn_ = 0;         // pin 1
    float* sampleOut_ = nullptr; // pin 4
    float guiAndDsp_ = 0.0f;     // pin 5
    uint8_t boolIn_ = 0;         // pin 6
    bool verbose_ = false;
    bool sleepNext_ = false;
};

} // namespace testplugin2
