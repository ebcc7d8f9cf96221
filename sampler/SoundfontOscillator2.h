// "QO Sample Player": plays one note at a time from the SoundFont selection a sample loader
// publishes. A rising gate (or a rising retrigger while the gate is high) starts a note; the pitch
// input picks the key and sets the playback rate continuously, the velocity input picks velocity
// layers. Every zone that matches becomes one SampleLayer; the layers are interpolated, panned and
// summed into the left and right outputs. There is no envelope: a note sounds until its samples
// end, until the next note replaces it, or for ever when it loops.
#pragma once

#include "sampler/sound/RenderRoutines.h"
#include "sampler/sound/SampleLayer.h"
#include "sampler/sound/SincTable.h"
#include "sampler/SoundfontOscillator2PinIndex.h"
#include "sampler/soundfont/SoundfontUser.h"
#include "sdk3/MpBase.h"

#include <vector>

namespace sampler {

class SoundfontOscillator2 : public mp::MpBase, public soundfontUser {
public:
    using enum PlayerPin; // PIN_HANDLE, ... (SoundfontOscillator2PinIndex.h)

    explicit SoundfontOscillator2(mp::IMpUnknown* hostObject);

    // Takes the shared interpolation table and declares the outputs silent.
    int32_t MP_STDCALL Activate() override;
    // Declares the outputs silent (the base would declare them streaming).
    void OnStartEvent() override;
    // Starts notes on gate and retrigger edges of non-streaming inputs; follows the pitch input's
    // streaming state.
    void AfterPinUpdates() override;

private:
    using Routine = void (SoundfontOscillator2::*)(int32_t offset, int32_t count);

    // position: a sample index in the current block, or -1 for the event group's time.
    void startNote(int32_t position);
    void buildLayers(int channel, int key, int velocity);
    // Called by the render routines when the last layer has ended.
    void endVoice(int32_t position);
    // Picks the render routine for playing, pitch streaming and the interpolation pin.
    void chooseRenderRoutine(int32_t position);

    // The renderer while gate or retrigger streams: finds their edges sample by sample and hands
    // the runs in between to the current render routine.
    void scanGateAndRender(int32_t offset, int32_t count);
    void renderSilence(int32_t offset, int32_t count);
    void renderNearest(int32_t offset, int32_t count);
    void renderNearestModulated(int32_t offset, int32_t count);
    void renderLinear(int32_t offset, int32_t count);
    void renderLinearModulated(int32_t offset, int32_t count);
    void renderCubic(int32_t offset, int32_t count);
    void renderCubicModulated(int32_t offset, int32_t count);
    void renderSinc8(int32_t offset, int32_t count);
    void renderSinc8Modulated(int32_t offset, int32_t count);
    template <Interpolation kind, bool modulated> void renderLayers(int32_t offset, int32_t count);

    // Pins, declared in the order 0, 5, 1, 2, 3, 4, 6, 7.
    mp::MpControlPin<int, mp::MP_PIN_INPUT, mp::PDT_INT> pinHandle_;         // 0
    mp::MpControlPin<int, mp::MP_PIN_INPUT, mp::PDT_ENUM> pinInterpolation_; // 5
    mp::MpAudioPin<mp::MP_PIN_INPUT> pinPitch_;                              // 1
    mp::MpAudioPin<mp::MP_PIN_INPUT> pinRetrigger_;                          // 2
    mp::MpAudioPin<mp::MP_PIN_INPUT> pinGate_;                               // 3
    mp::MpAudioPin<mp::MP_PIN_INPUT> pinVelocity_;                           // 4
    mp::MpAudioPin<mp::MP_PIN_OUTPUT> pinLeft_;                              // 6
    mp::MpAudioPin<mp::MP_PIN_OUTPUT> pinRight_;                             // 7

    std::vector<SampleLayer> layers_;
    const SincTable* sinc_ = nullptr;
    bool gateState_ = false;
    bool retriggerState_ = false;
    bool playing_ = false;
    Routine currentRoutine_ = &SoundfontOscillator2::renderSilence;
};

} // namespace sampler
