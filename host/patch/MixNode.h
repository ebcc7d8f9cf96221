// The final mix: the sum over voices of the player's left and right outputs, each multiplied by
// the voice's mute level and amplitude envelope, kept as interleaved stereo samples. A voice
// contributes in a block only when all four of its inputs carry samples (a suspended voice's
// do not).
#pragma once

#include "host/patch/Patch.h"

#include <vector>

namespace plughost::patch {

class MixNode : public PatchNode {
public:
    enum VoiceInput : int32_t { kLeft = 0, kRight = 1, kLevel = 2, kEnvelope = 3, kPerVoice = 4 };
    static int32_t input(int32_t voice, VoiceInput i) { return voice * kPerVoice + i; }

    // expectedFrames: a guess of the length, so the samples are not moved as they grow.
    MixNode(int32_t voices, int64_t expectedFrames);

    void process(uint64_t blockStart, int32_t frames) override;
    void receiveAudio(int32_t input, std::span<const float> samples) override;

    const std::vector<float>& samples() const { return out_; } // interleaved left, right
    int64_t frames() const { return static_cast<int64_t>(out_.size() / 2); }

private:
    std::vector<std::span<const float>> inputs_; // this block's, by input
    std::vector<float> out_;
};

} // namespace plughost::patch
