// The final mix: the sum over voices of the player's left and right outputs, each multiplied by
// the voice's mute level and amplitude envelope, then by the master gain, as interleaved stereo
// samples handed block by block to a sink. A voice contributes in a block only when all four of its
// inputs carry samples (a suspended voice's do not). Nothing that is not finite reaches the sink:
// a voice's sample that is not (or a sum that overflows) is left out of that sample, and counted.
#pragma once

#include "host/patch/Patch.h"

#include <functional>
#include <vector>

namespace plughost::patch {

class MixNode : public PatchNode {
public:
    enum VoiceInput : int32_t {
        PIN_LEFT = 0,
        PIN_RIGHT = 1,
        PIN_LEVEL = 2,
        PIN_ENVELOPE = 3,
        PINS_PER_VOICE = 4
    };
    static int32_t input(int32_t voice, VoiceInput i) { return voice * PINS_PER_VOICE + i; }

    // sink: each block's samples, interleaved left, right. masterGain: a factor on the sum.
    MixNode(int32_t voices, int32_t blockSize, std::function<void(std::span<const float>)> sink,
            float masterGain = 1.0f);

    void process(uint64_t blockStart, int32_t frames) override;
    void receiveAudio(int32_t input, std::span<const float> samples) override;

    int64_t frames() const { return frames_; }
    // Samples of the mix (left and right counted apart) from which something not finite was left
    // out.
    int64_t repaired() const { return repaired_; }

private:
    std::vector<std::span<const float>> inputs_; // this block's, by input
    std::vector<float> block_;
    std::function<void(std::span<const float>)> sink_;
    float masterGain_;
    int64_t frames_ = 0;
    int64_t repaired_ = 0;

    void repair(size_t n);
};

} // namespace plughost::patch
