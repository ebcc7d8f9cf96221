/*
 * Plays a note from a SoundFont handle by turning the zones a key and velocity match into sample
 * layers and rendering them into the two outputs. Note starts come from gate and retrigger edges:
 * AfterPinUpdates finds them while those inputs hold still, and scanGateAndRender finds them
 * sample by sample while they stream. startNote builds and tunes the layers. chooseRenderRoutine
 * then picks one of eight renderLayers instantiations by interpolation kind and by whether pitch
 * streams, or renderSilence when nothing plays. It stores the pick in currentRoutine_ so the gate
 * scanner can hand runs to it; a layer whose samples end is dropped, and endVoice silences the
 * outputs after the last one.
 */
#include "sampler/SoundfontOscillator2.h"

#include "sampler/sound/LayerBuilder.h"
#include "sampler/sound/Tuning.h"
#include "sdk3/MpFactory.h"

#include <algorithm>

namespace sampler {

namespace {

const int32_t registered = mp::RegisterModule(u"QO Sample Player", mp::MP_KIND_PROCESSING,
                                              &mp::createModule<SoundfontOscillator2>);

// Notes rarely match more zones than this; reserving keeps note starts free of allocation.
constexpr size_t kReservedLayers = 16;

} // namespace

SoundfontOscillator2::SoundfontOscillator2(mp::IMpUnknown* hostObject) : MpBase(hostObject) {
    pinHandle_.Register(this, PIN_HANDLE);
    pinPitch_.Register(this, PIN_PITCH);
    pinRetrigger_.Register(this, PIN_RETRIGGER);
    pinGate_.Register(this, PIN_GATE);
    pinVelocity_.Register(this, PIN_VELOCITY);
    pinInterpolation_.Register(this, PIN_INTERPOLATION);
    pinLeft_.Register(this, PIN_LEFT);
    pinRight_.Register(this, PIN_RIGHT);
    layers_.reserve(kReservedLayers);
    matchedZones_.reserve(kReservedLayers);
    SetRenderer(&SoundfontOscillator2::renderSilence);
}

int32_t SoundfontOscillator2::Activate() {
    sinc_ = &sincTable();
    playing_ = false;
    pinLeft_.SetStreaming(false);
    pinRight_.SetStreaming(false);
    return mp::STATUS_OK;
}

void SoundfontOscillator2::OnStartEvent() {
    pinLeft_.SetStreaming(false);
    pinRight_.SetStreaming(false);
}

void SoundfontOscillator2::AfterPinUpdates() {
    // Only a change in streaming state matters here: while either input streams, its edges are
    // found per sample by scanGateAndRender. Once both hold still, their new values are compared
    // with the last state seen.
    if (pinGate_.StreamingChanged() || pinRetrigger_.StreamingChanged()) {
        if (pinGate_.IsStreaming() || pinRetrigger_.IsStreaming()) {
            SetRenderer(&SoundfontOscillator2::scanGateAndRender);
        } else {
            const bool oldGate = gateState_;
            const bool oldRetrigger = retriggerState_;
            gateState_ = pinGate_.SampleAt() > 0.0f;
            retriggerState_ = pinRetrigger_.SampleAt() > 0.0f;
            // A note starts when the gate rises, or when the retrigger rises while the gate is
            // high. For example, the gate staying at 1 while the retrigger goes from 0 to 1
            // restarts the note, and the gate falling starts nothing.
            if (gateState_ && (!oldGate || (retriggerState_ && !oldRetrigger)))
                startNote(-1);
        }
    }
    // A streaming pitch needs a modulated routine; a steady pitch needs a fixed one with
    // precomputed increments.
    if (pinPitch_.StreamingChanged())
        chooseRenderRoutine(-1);
}

// For example, a 64-sample block with the gate rising at 10 renders samples 0..9 with the old
// routine and starts the note at 10. If nothing else changes, it then renders 10..63 with whatever
// routine startNote chose.
void SoundfontOscillator2::scanGateAndRender(int32_t offset, int32_t count) {
    const float* gate = pinGate_.Buffer();
    const float* retrigger = pinRetrigger_.Buffer();
    const int32_t end = offset + count;
    int32_t runStart = offset;
    int32_t i = offset;
    for (;;) {
        while (i < end && (gate[i] > 0.0f) == gateState_ &&
               (retrigger[i] > 0.0f) == retriggerState_)
            ++i;
        if (i > runStart)
            (this->*currentRoutine_)(runStart, i - runStart);
        if (i == end)
            return;
        const bool oldGate = gateState_;
        const bool oldRetrigger = retriggerState_;
        gateState_ = gate[i] > 0.0f;
        retriggerState_ = retrigger[i] > 0.0f;
        if (gateState_ && (!oldGate || (retriggerState_ && !oldRetrigger)))
            startNote(i);
        // The next scan starts at the changed sample itself, which now matches the stored state,
        // so that sample opens the next run.
        runStart = i;
    }
}

void SoundfontOscillator2::startNote(int32_t position) {
    refreshHandle(pinHandle_.Value());
    if (heldHandle() == -1) {
        playing_ = false;
        // Nothing may keep pointing into a file this player no longer holds.
        layers_.clear();
        chooseRenderRoutine(position);
        return;
    }
    // Pitch and velocity are read at the edge's sample, or at the event time when position is -1.
    const float pitch = pinPitch_.SampleAt(position);
    const int key = keyFromPitch(pitch);
    const int velocity = velocityFromInput(pinVelocity_.SampleAt(position));

    playing_ = false;
    buildLayers(0, key, velocity);
    for (SampleLayer& layer : layers_) {
        layer.increment = phaseIncrement(pitch, layer.refPitch, layer.scale, layer.rateRatio);
        // The first step brings the phase to 0: the first sample is read at readPos exactly.
        layer.phase = 0u - static_cast<uint32_t>(layer.increment);
        // playing_ ends up true only when at least one zone gave a layer; otherwise
        // chooseRenderRoutine picks silence.
        playing_ = true;
    }
    if (playing_) {
        pinLeft_.SetStreaming(true, position);
        pinRight_.SetStreaming(true, position);
    }
    chooseRenderRoutine(position);
}

void SoundfontOscillator2::buildLayers(int channel, int key, int velocity) {
    layers_.clear();
    matchZones(channel, key, velocity);
    const SoundfontEntry* entry = heldEntry();
    if (entry == nullptr)
        return;
    const SoundfontData& data = *entry->selection->data;
    // Zones that buildLayer rejects are skipped. Each kept layer is tuned for the key and the
    // host's sample rate, which is 0 when there is no host.
    for (const ZoneRecord* zone : matchedZones_) {
        SampleLayer layer;
        if (!buildLayer(*zone, data, layer))
            continue;
        float sampleRate = 0.0f;
        if (host != nullptr)
            host->GetSampleRate(&sampleRate);
        tuneLayer(layer, *zone, data, key, sampleRate);
        layers_.push_back(layer);
    }
}

void SoundfontOscillator2::endVoice(int32_t position) {
    // Called from inside renderLayers: the outputs stop streaming from the last sample of the run,
    // and with playing_ false, chooseRenderRoutine picks renderSilence for what follows.
    pinRight_.SetStreaming(false, position);
    pinLeft_.SetStreaming(false, position);
    playing_ = false;
    releaseHeldHandle();
    chooseRenderRoutine(position);
}

void SoundfontOscillator2::chooseRenderRoutine(int32_t position) {
    // In the order of Interpolation.
    static constexpr Routine fixedRoutines[] = {
        &SoundfontOscillator2::renderNearest, &SoundfontOscillator2::renderLinear,
        &SoundfontOscillator2::renderCubic, &SoundfontOscillator2::renderSinc8};
    static constexpr Routine modulatedRoutines[] = {
        &SoundfontOscillator2::renderNearestModulated, &SoundfontOscillator2::renderLinearModulated,
        &SoundfontOscillator2::renderCubicModulated, &SoundfontOscillator2::renderSinc8Modulated};

    const auto kind = static_cast<size_t>(interpolationFromPin(pinInterpolation_.Value()));
    Routine routine = &SoundfontOscillator2::renderSilence;
    if (!playing_) {
        routine = &SoundfontOscillator2::renderSilence;
    } else if (pinPitch_.IsStreaming()) {
        routine = modulatedRoutines[kind];
    } else {
        // With a steady pitch the increments are computed once here, at the pitch found at
        // position, instead of per sample.
        const float pitch = pinPitch_.SampleAt(position);
        for (SampleLayer& layer : layers_)
            layer.increment = phaseIncrement(pitch, layer.refPitch, layer.scale, layer.rateRatio);
        routine = fixedRoutines[kind];
    }
    currentRoutine_ = routine;
    // While gate or retrigger streams, the scanner stays the renderer and reaches the new routine
    // through currentRoutine_.
    if (pinGate_.IsStreaming() || pinRetrigger_.IsStreaming())
        SetRenderer(&SoundfontOscillator2::scanGateAndRender);
    else
        SetRenderer(routine);
}

void SoundfontOscillator2::renderSilence(int32_t offset, int32_t count) {
    std::fill_n(pinLeft_.Buffer() + offset, count, 0.0f);
    std::fill_n(pinRight_.Buffer() + offset, count, 0.0f);
}

template <Interpolation kind, bool modulated>
void SoundfontOscillator2::renderLayers(int32_t offset, int32_t count) {
    if (layers_.empty()) {
        renderSilence(offset, count);
        return;
    }
    LayerTarget target;
    target.left = pinLeft_.Buffer() + offset;
    target.right = pinRight_.Buffer() + offset;
    target.pitch = modulated ? pinPitch_.Buffer() + offset : nullptr;
    target.count = count;
    target.gateHigh = gateState_;
    target.sinc = sinc_;

    // The first layer writes the outputs, every later one adds to them; an ended layer leaves the
    // list and the next one takes its place.
    bool add = false;
    for (size_t n = 0; n < layers_.size();) {
        SampleLayer& layer = layers_[n];
        layerRenderFunction(kind, modulated, layer, add)(layer, target);
        add = true;
        if (!layerEnded(layer)) {
            ++n;
            continue;
        }
        // n stays put after the erase, so the layer that moves into slot n is rendered next, still
        // in add mode.
        layers_.erase(layers_.begin() + static_cast<ptrdiff_t>(n));
        // Removing the last layer ends the voice at the block's final sample; the loop then stops
        // because the list is empty.
        if (layers_.empty())
            endVoice(offset + count - 1);
    }
}

// The eight routines by the names the module defines them under, one per interpolation kind and
// pitch handling; the loops themselves are renderLayers.
void SoundfontOscillator2::renderNearest(int32_t o, int32_t c) {
    renderLayers<Interpolation::None, false>(o, c);
}
void SoundfontOscillator2::renderNearestModulated(int32_t o, int32_t c) {
    renderLayers<Interpolation::None, true>(o, c);
}
void SoundfontOscillator2::renderLinear(int32_t o, int32_t c) {
    renderLayers<Interpolation::Linear, false>(o, c);
}
void SoundfontOscillator2::renderLinearModulated(int32_t o, int32_t c) {
    renderLayers<Interpolation::Linear, true>(o, c);
}
void SoundfontOscillator2::renderCubic(int32_t o, int32_t c) {
    renderLayers<Interpolation::Cubic, false>(o, c);
}
void SoundfontOscillator2::renderCubicModulated(int32_t o, int32_t c) {
    renderLayers<Interpolation::Cubic, true>(o, c);
}
void SoundfontOscillator2::renderSinc8(int32_t o, int32_t c) {
    renderLayers<Interpolation::Sinc8, false>(o, c);
}
void SoundfontOscillator2::renderSinc8Modulated(int32_t o, int32_t c) {
    renderLayers<Interpolation::Sinc8, true>(o, c);
}

} // namespace sampler
