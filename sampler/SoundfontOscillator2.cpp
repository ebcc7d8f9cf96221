#include "sampler/SoundfontOscillator2.h"

#include "sampler/sound/LayerBuilder.h"
#include "sampler/sound/Tuning.h"
#include "sdk3/MpFactory.h"

#include <algorithm>

using sampler::Interpolation;

namespace {

const int32_t registered = mp::RegisterModule(u"QO Sample Player", mp::MP_KIND_PROCESSING,
                                              &mp::createModule<SoundfontOscillator2>);

// Notes rarely match more zones than this; reserving keeps note starts free of allocation.
constexpr size_t kReservedLayers = 16;

} // namespace

SoundfontOscillator2::SoundfontOscillator2(mp::IMpUnknown* hostObject) : MpBase(hostObject) {
    pinHandle.Register(this, PIN_HANDLE);
    pinPitch.Register(this, PIN_PITCH);
    pinRetrigger.Register(this, PIN_RETRIGGER);
    pinGate.Register(this, PIN_GATE);
    pinVelocity.Register(this, PIN_VELOCITY);
    pinInterpolation.Register(this, PIN_INTERPOLATION);
    pinLeft.Register(this, PIN_LEFT);
    pinRight.Register(this, PIN_RIGHT);
    layers.reserve(kReservedLayers);
    matchedZones.reserve(kReservedLayers);
    SetRenderer(&SoundfontOscillator2::renderSilence);
}

int32_t SoundfontOscillator2::Activate() {
    sinc = &sampler::sincTable();
    playing = false;
    pinLeft.SetStreaming(false);
    pinRight.SetStreaming(false);
    return mp::STATUS_OK;
}

void SoundfontOscillator2::OnStartEvent() {
    pinLeft.SetStreaming(false);
    pinRight.SetStreaming(false);
}

void SoundfontOscillator2::AfterPinUpdates() {
    if (pinGate.StreamingChanged() || pinRetrigger.StreamingChanged()) {
        if (pinGate.IsStreaming() || pinRetrigger.IsStreaming()) {
            SetRenderer(&SoundfontOscillator2::scanGateAndRender);
        } else {
            const bool oldGate = gateState;
            const bool oldRetrigger = retriggerState;
            gateState = pinGate.SampleAt() > 0.0f;
            retriggerState = pinRetrigger.SampleAt() > 0.0f;
            if (gateState && (!oldGate || (retriggerState && !oldRetrigger)))
                startNote(-1);
        }
    }
    if (pinPitch.StreamingChanged())
        chooseRenderRoutine(-1);
}

void SoundfontOscillator2::scanGateAndRender(int32_t offset, int32_t count) {
    const float* gate = pinGate.Buffer();
    const float* retrigger = pinRetrigger.Buffer();
    const int32_t end = offset + count;
    int32_t runStart = offset;
    int32_t i = offset;
    for (;;) {
        while (i < end && (gate[i] > 0.0f) == gateState && (retrigger[i] > 0.0f) == retriggerState)
            ++i;
        if (i > runStart)
            (this->*currentRoutine)(runStart, i - runStart);
        if (i == end)
            return;
        const bool oldGate = gateState;
        const bool oldRetrigger = retriggerState;
        gateState = gate[i] > 0.0f;
        retriggerState = retrigger[i] > 0.0f;
        if (gateState && (!oldGate || (retriggerState && !oldRetrigger)))
            startNote(i);
        runStart = i;
    }
}

void SoundfontOscillator2::startNote(int32_t position) {
    refreshHandle(pinHandle.Value());
    if (heldHandle() == -1) {
        playing = false;
        // Nothing may keep pointing into a file this player no longer holds.
        layers.clear();
        chooseRenderRoutine(position);
        return;
    }
    const float pitch = pinPitch.SampleAt(position);
    const int key = sampler::keyFromPitch(pitch);
    const int velocity = sampler::velocityFromInput(pinVelocity.SampleAt(position));

    playing = false;
    buildLayers(0, key, velocity);
    for (sampler::SampleLayer& layer : layers) {
        layer.increment =
            sampler::phaseIncrement(pitch, layer.refPitch, layer.scale, layer.rateRatio);
        // The first step brings the phase to 0: the first sample is read at readPos exactly.
        layer.phase = 0u - static_cast<uint32_t>(layer.increment);
        playing = true;
    }
    if (playing) {
        pinLeft.SetStreaming(true, position);
        pinRight.SetStreaming(true, position);
    }
    chooseRenderRoutine(position);
}

void SoundfontOscillator2::buildLayers(int channel, int key, int velocity) {
    layers.clear();
    matchZones(channel, key, velocity);
    const sampler::SoundfontEntry* entry = heldEntry();
    if (entry == nullptr)
        return;
    const sampler::SoundfontData& data = *entry->selection->data;
    for (const sampler::ZoneRecord* zone : matchedZones) {
        sampler::SampleLayer layer;
        if (!sampler::buildLayer(*zone, data, layer))
            continue;
        float sampleRate = 0.0f;
        if (host != nullptr)
            host->GetSampleRate(&sampleRate);
        sampler::tuneLayer(layer, *zone, data, key, sampleRate);
        layers.push_back(layer);
    }
}

void SoundfontOscillator2::endVoice(int32_t position) {
    pinRight.SetStreaming(false, position);
    pinLeft.SetStreaming(false, position);
    playing = false;
    releaseHeldHandle();
    chooseRenderRoutine(position);
}

void SoundfontOscillator2::chooseRenderRoutine(int32_t position) {
    // In the order of sampler::Interpolation.
    static constexpr Routine fixedRoutines[] = {
        &SoundfontOscillator2::renderLayers<Interpolation::None, false>,
        &SoundfontOscillator2::renderLayers<Interpolation::Linear, false>,
        &SoundfontOscillator2::renderLayers<Interpolation::Cubic, false>,
        &SoundfontOscillator2::renderLayers<Interpolation::Sinc8, false>};
    static constexpr Routine modulatedRoutines[] = {
        &SoundfontOscillator2::renderLayers<Interpolation::None, true>,
        &SoundfontOscillator2::renderLayers<Interpolation::Linear, true>,
        &SoundfontOscillator2::renderLayers<Interpolation::Cubic, true>,
        &SoundfontOscillator2::renderLayers<Interpolation::Sinc8, true>};

    const auto kind = static_cast<size_t>(sampler::interpolationFromPin(pinInterpolation.Value()));
    Routine routine = &SoundfontOscillator2::renderSilence;
    if (!playing) {
        routine = &SoundfontOscillator2::renderSilence;
    } else if (pinPitch.IsStreaming()) {
        routine = modulatedRoutines[kind];
    } else {
        const float pitch = pinPitch.SampleAt(position);
        for (sampler::SampleLayer& layer : layers)
            layer.increment =
                sampler::phaseIncrement(pitch, layer.refPitch, layer.scale, layer.rateRatio);
        routine = fixedRoutines[kind];
    }
    currentRoutine = routine;
    if (pinGate.IsStreaming() || pinRetrigger.IsStreaming())
        SetRenderer(&SoundfontOscillator2::scanGateAndRender);
    else
        SetRenderer(routine);
}

void SoundfontOscillator2::renderSilence(int32_t offset, int32_t count) {
    std::fill_n(pinLeft.Buffer() + offset, count, 0.0f);
    std::fill_n(pinRight.Buffer() + offset, count, 0.0f);
}

template <Interpolation kind, bool modulated>
void SoundfontOscillator2::renderLayers(int32_t offset, int32_t count) {
    if (layers.empty()) {
        renderSilence(offset, count);
        return;
    }
    sampler::LayerTarget target;
    target.left = pinLeft.Buffer() + offset;
    target.right = pinRight.Buffer() + offset;
    target.pitch = modulated ? pinPitch.Buffer() + offset : nullptr;
    target.count = count;
    target.gateHigh = gateState;
    target.sinc = sinc;

    // The first layer writes the outputs, every later one adds to them; an ended layer leaves the
    // list and the next one takes its place.
    bool add = false;
    for (size_t n = 0; n < layers.size();) {
        sampler::SampleLayer& layer = layers[n];
        sampler::layerRenderFunction(kind, modulated, layer, add)(layer, target);
        add = true;
        if (!sampler::layerEnded(layer)) {
            ++n;
            continue;
        }
        layers.erase(layers.begin() + static_cast<ptrdiff_t>(n));
        if (layers.empty())
            endVoice(offset + count - 1);
    }
}
