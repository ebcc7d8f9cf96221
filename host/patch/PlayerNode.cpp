/*
 * Runs a sample-player module through a ProcessingDriver as a patch node with left and right audio
 * outputs. receive queues timed input values in pending_. process applies the ones due in the
 * block at their sample offsets: pitch, retrigger, gate and velocity go into the driver's input
 * buffers, and handle and interpolation are set as integers. It then runs the driver and exposes
 * its output buffers. A voice-active value of zero suspends the node after that block, and later
 * blocks are skipped until a queued event falls due.
 */
#include "host/patch/PlayerNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plughost::patch {

PlayerNode::PlayerNode(const NewerPlugin& plugin, int32_t blockSize, float sampleRate,
                       int32_t interpolation)
    : audio_(blockSize, sampleRate), interpolation_(interpolation) {
    declareOutputs(sampler::PIN_RIGHT + 1);
    audio_.setRecording(false);
    driver_ = std::make_unique<ProcessingDriver>(plugin, u"QO Sample Player", audio_);
    left_ = driver_->buffer(sampler::PIN_LEFT);
    right_ = driver_->buffer(sampler::PIN_RIGHT);
    // Seeds current_ from each audio input pin's default text, so the first fill writes the
    // module's own defaults.
    for (const PinDescription& pin : driver_->description().pins) {
        if (pin.datatype == mp::PDT_AUDIO && pin.direction == PinDirection::In && pin.index >= 0 &&
            pin.index < static_cast<int32_t>(current_.size())) {
            current_[static_cast<size_t>(pin.index)] =
                std::strtof(pin.defaultValue.c_str(), nullptr);
        }
    }
}

void PlayerNode::receive(int32_t input, const PatchEvent& event) {
    // Only inputs from the handle pin to voice-active, minus the two audio output pins, are
    // queued; every other input is dropped.
    if (input < sampler::PIN_HANDLE || input > PIN_VOICE_ACTIVE || input == sampler::PIN_LEFT ||
        input == sampler::PIN_RIGHT) {
        return;
    }
    pending_.insert(input, event);
}

void PlayerNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    if (!driver_->ok()) {
        return;
    }
    const uint64_t end = blockStart + static_cast<uint64_t>(frames);
    // A skipped block leaves the outputs cleared, so a suspended node delivers no audio; the first
    // block always runs so the driver starts.
    if (suspended_ && !pending_.due(end) && started_) {
        return;
    }
    if (!started_) {
        driver_->start();
        driver_->setInt(sampler::PIN_INTERPOLATION, interpolation_);
        started_ = true;
    }
    // The module never writes its inputs: a buffer still holds its value unless it changed
    // part-way through the last block (or the block grew).
    for (const int32_t pin :
         {sampler::PIN_PITCH, sampler::PIN_RETRIGGER, sampler::PIN_GATE, sampler::PIN_VELOCITY}) {
        // For example, a gate change at offset 10 of a 64-frame block leaves samples 0..9 at the
        // old value, so the next block refills all 64.
        if (stale_[static_cast<size_t>(pin)] || frames > filled_) {
            float* b = driver_->buffer(pin);
            std::fill(b, b + frames, current_[static_cast<size_t>(pin)]);
            stale_[static_cast<size_t>(pin)] = false;
        }
    }
    filled_ = std::max(filled_, frames);
    // Suspension takes effect only after this block, so the block that turns the voice off still
    // renders.
    bool suspendAfter = suspended_;
    for (const TimedInput& c : pending_.take(end)) {
        const int32_t at = blockOffset(c.event.time, blockStart);
        const int32_t pin = c.input;
        switch (pin) {
        case PIN_VOICE_ACTIVE:
            suspendAfter = c.event.value == 0.0;
            break;
        case sampler::PIN_HANDLE:
        case sampler::PIN_INTERPOLATION:
            driver_->setInt(pin, static_cast<int32_t>(std::lround(c.event.value)), at);
            break;
        case sampler::PIN_PITCH:
        case sampler::PIN_RETRIGGER:
        case sampler::PIN_GATE:
        case sampler::PIN_VELOCITY: {
            const auto value = static_cast<float>(c.event.value);
            current_[static_cast<size_t>(pin)] = value;
            float* b = driver_->buffer(pin);
            std::fill(b + at, b + frames, value);
            stale_[static_cast<size_t>(pin)] = true;
            driver_->streamStop(pin, at);
            break;
        }
        default:
            break;
        }
    }
    driver_->processBlock(frames);
    suspended_ = suspendAfter;
    if (left_ != nullptr && right_ != nullptr) {
        setAudio(sampler::PIN_LEFT, std::span<const float>(left_, static_cast<size_t>(frames)));
        setAudio(sampler::PIN_RIGHT, std::span<const float>(right_, static_cast<size_t>(frames)));
    }
}

} // namespace plughost::patch
