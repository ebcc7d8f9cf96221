// "QO Sample Player" of zorsampler in a patch, one per voice; its inputs and outputs are the
// module's pins (sampler/SoundfontOscillator2PinIndex.h). Its audio inputs (pitch, gate,
// velocity) follow the values the voice sends: a value arriving at sample t holds the input's
// buffer from t on and reaches the module as a stream stop at t, so the module reads it there.
// The pitch may also arrive as audio (a modulated note): while it does, its samples fill the
// buffer and the input streams; the first block without them stops the stream at the last
// value sent.
// Besides the module's pins the node has the voice's "active" input: while the voice is
// suspended the module is not called and its outputs carry nothing.
#pragma once

#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "host/newer/ProcessingDriver.h"
#include "host/patch/Patch.h"
#include "host/patch/TimedQueue.h"
#include "sampler/SoundfontOscillator2PinIndex.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace plughost::nodes {

class PlayerNode : public patch::PatchNode {
public:
    // The host's own input beside the module's pins.
    enum Input : int32_t { PIN_VOICE_ACTIVE = sampler::PIN_COUNT };

    PlayerNode(const newer::NewerPlugin& plugin, int32_t blockSize, float sampleRate,
               int32_t interpolation);

    bool ok() const { return driver_->ok(); }
    const std::string& error() const { return driver_->error(); }

    // The module's outputs stream: a note of it still sounds (its samples have not ended).
    bool sounding() const {
        return audio_.streaming(sampler::PIN_LEFT) || audio_.streaming(sampler::PIN_RIGHT);
    }

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    void receiveAudio(int32_t input, std::span<const float> samples) override;
    // A suspended voice with nothing queued: its process calls return at once.
    void makeRoom(int32_t events) override;
    bool resting() const override { return started_ && suspended_ && pending_.empty(); }

private:
    // The input buffers that changed part-way through the last block, filled with their values.
    void refillInputs(int32_t frames);
    // This block's pitch samples onto the pitch input, its stream started or stopped.
    void takePitchAudio(std::span<const float> pitchAudio, int32_t frames);
    // The changes due in the block onto the module's inputs; returns whether the voice is
    // suspended after the block. pitchAudio: the pitch came as samples this block.
    bool applyChanges(uint64_t blockStart, int32_t frames, bool pitchAudio);

    newer::AudioHost audio_; // not recording: the node reads only the module's audio outputs
    std::unique_ptr<newer::ProcessingDriver> driver_;
    int32_t interpolation_;
    const float* left_ = nullptr; // the host's output buffers, attached for the module's life
    const float* right_ = nullptr;
    bool started_ = false;
    bool suspended_ = true;             // every voice starts idle
    std::array<float, 5> current_{};    // audio input values, by pin
    std::array<bool, 5> stale_{};       // the buffer holds an older value somewhere
    int32_t filled_ = 0;                // samples of every input buffer that hold current_
    std::span<const float> pitchAudio_; // this block's pitch samples, when they come as audio
    bool pitchStreaming_ = false;       // the module's pitch input streams
    patch::TimedQueue pending_;         // input changes, the input being the pin
};

} // namespace plughost::nodes
