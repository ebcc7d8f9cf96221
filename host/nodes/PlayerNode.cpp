/*
 * Drives one sample player module through a processing driver and turns timed value changes into
 * per-sample input buffers. receive queues changes, and receiveAudio holds this block's pitch
 * samples. On the first call process starts the module. Each call then refills stale buffers, lays
 * pitch samples on the pitch input, applies due changes at their offsets and runs the block.
 * current_, stale_ and filled_ together track which buffer samples already hold the latest values.
 */
#include "host/nodes/PlayerNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plughost::nodes {

using patch::blockOffset;
using patch::PatchEvent;
using patch::TimedInput;

PlayerNode::PlayerNode(const newer::NewerPlugin& plugin, int32_t blockSize, float sampleRate,
                       int32_t interpolation)
    : audio_(blockSize, sampleRate), interpolation_(interpolation) {
    declareOutputs(sampler::PIN_RIGHT + 1);
    audio_.setRecording(false);
    driver_ = std::make_unique<newer::ProcessingDriver>(plugin, u"QO Sample Player", audio_);
    left_ = driver_->buffer(sampler::PIN_LEFT);
    right_ = driver_->buffer(sampler::PIN_RIGHT);
    // The audio inputs' defaults seed current_. A pin whose index falls outside its five slots is
    // skipped, and a default that is not a number reads as 0.
    for (const common::PinDescription& pin : driver_->description().pins) {
        if (pin.datatype == mp::PDT_AUDIO && pin.direction == common::PinDirection::In &&
            pin.index >= 0 && pin.index < static_cast<int32_t>(current_.size())) {
            current_[static_cast<size_t>(pin.index)] =
                std::strtof(pin.defaultValue.c_str(), nullptr);
        }
    }
}

void PlayerNode::receive(int32_t input, const PatchEvent& event) {
    // Only pins from the handle up to the voice's active input are queued; the two audio output
    // pins are dropped.
    if (input < sampler::PIN_HANDLE || input > PIN_VOICE_ACTIVE || input == sampler::PIN_LEFT ||
        input == sampler::PIN_RIGHT) {
        return;
    }
    pending_.insert(input, event);
}

void PlayerNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input == sampler::PIN_PITCH) {
        pitchAudio_ = samples;
    }
}

void PlayerNode::makeRoom(int32_t events) {
    events = std::min(events, patch::kVoiceEventRoom);
    PatchNode::makeRoom(events);
    pending_.reserve(events);
    driver_->makeRoom(events);
}

void PlayerNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    // The pitch samples last one block: they are taken and reset, so a block with no new
    // receiveAudio sees none and stops the pitch stream.
    const std::span<const float> pitchAudio = pitchAudio_;
    pitchAudio_ = {};
    if (!driver_->ok()) {
        return;
    }
    const uint64_t end = blockStart + static_cast<uint64_t>(frames);
    // A started, suspended voice with nothing due before end skips the module; the first call
    // always runs, to start it.
    if (suspended_ && !pending_.due(end) && started_) {
        return;
    }
    if (!started_) {
        driver_->start();
        driver_->setInt(sampler::PIN_INTERPOLATION, interpolation_);
        started_ = true;
    }
    refillInputs(frames);
    takePitchAudio(pitchAudio, frames);
    const bool suspendAfter = applyChanges(blockStart, frames, !pitchAudio.empty());
    const bool soundedBefore = sounding();
    driver_->processBlock(frames);
    // Suspension takes effect only after this block, so the block that carries the deactivation
    // still runs.
    suspended_ = suspendAfter;
    // Outputs that do not stream are silent: they pass nothing on, unless they stopped during
    // this block (the samples before the stop count).
    if (left_ != nullptr && right_ != nullptr && (soundedBefore || sounding())) {
        setAudio(sampler::PIN_LEFT, std::span<const float>(left_, static_cast<size_t>(frames)));
        setAudio(sampler::PIN_RIGHT, std::span<const float>(right_, static_cast<size_t>(frames)));
    }
}

void PlayerNode::refillInputs(int32_t frames) {
    // The module never writes its inputs: a buffer still holds its value unless it changed
    // part-way through the last block (or the block grew).
    for (const int32_t pin :
         {sampler::PIN_PITCH, sampler::PIN_RETRIGGER, sampler::PIN_GATE, sampler::PIN_VELOCITY}) {
        // E.g. filled_ 128 and frames 256: samples 128..255 were never written, so all four
        // buffers are refilled with their current values.
        if (stale_[static_cast<size_t>(pin)] || frames > filled_) {
            float* b = driver_->buffer(pin);
            std::fill(b, b + frames, current_[static_cast<size_t>(pin)]);
            stale_[static_cast<size_t>(pin)] = false;
        }
    }
    filled_ = std::max(filled_, frames);
}

void PlayerNode::takePitchAudio(std::span<const float> pitchAudio, int32_t frames) {
    // The pitch's samples, or the end of them, come first: they hold from the block's start.
    float* pitch = driver_->buffer(sampler::PIN_PITCH);
    if (pitchAudio.size() >= static_cast<size_t>(frames)) {
        std::copy_n(pitchAudio.begin(), frames, pitch);
        // Marked stale so that the first later block without samples refills the buffer from
        // current_.
        stale_[sampler::PIN_PITCH] = true;
        if (!pitchStreaming_) {
            driver_->streamStart(sampler::PIN_PITCH, 0);
            pitchStreaming_ = true;
        }
    } else if (pitchStreaming_) {
        std::fill(pitch, pitch + frames, current_[sampler::PIN_PITCH]);
        driver_->streamStop(sampler::PIN_PITCH, 0);
        pitchStreaming_ = false;
    }
}

bool PlayerNode::applyChanges(uint64_t blockStart, int32_t frames, bool pitchAudio) {
    bool suspendAfter = suspended_;
    for (const TimedInput& c : pending_.take(blockStart + static_cast<uint64_t>(frames))) {
        // at is the change's sample offset within the block; the buffer is filled from there to
        // the end, so earlier samples keep the previous value.
        const int32_t at = blockOffset(c.event.time, blockStart);
        const int32_t pin = c.input;
        switch (pin) {
        case PIN_VOICE_ACTIVE:
            // When several changes fall in one block, the last one decides; a value of 0 suspends.
            suspendAfter = c.event.value == 0.0;
            break;
        case sampler::PIN_HANDLE:
        case sampler::PIN_INTERPOLATION:
            // The integer pins get the value rounded to nearest, halves away from zero, e.g. 2.5
            // is sent as 3.
            driver_->setInt(pin, static_cast<int32_t>(std::lround(c.event.value)), at);
            break;
        case sampler::PIN_PITCH:
            if (pitchStreaming_ || pitchAudio) {
                // The samples carry the pitch; the value is kept for when they stop.
                current_[static_cast<size_t>(pin)] = static_cast<float>(c.event.value);
                break;
            }
            [[fallthrough]];
        case sampler::PIN_RETRIGGER:
        case sampler::PIN_GATE:
        case sampler::PIN_VELOCITY: {
            const auto value = static_cast<float>(c.event.value);
            current_[static_cast<size_t>(pin)] = value;
            float* b = driver_->buffer(pin);
            std::fill(b + at, b + frames, value);
            // Stale because the samples before at still hold the old value; refillInputs evens the
            // buffer out in the next block.
            stale_[static_cast<size_t>(pin)] = true;
            driver_->streamStop(pin, at);
            break;
        }
        default:
            break;
        }
    }
    return suspendAfter;
}

} // namespace plughost::nodes
