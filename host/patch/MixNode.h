// The final mix: the sum over voices of the player's left and right outputs, each multiplied by
// the voice's mute level and amplitude envelope, then by the master gain, as interleaved stereo
// samples handed block by block to a sink. A voice contributes in a block only when all four of its
// audio inputs carry samples (a suspended voice's do not). Nothing that is not finite reaches the
// sink: a voice's sample that is not (or a sum that overflows) is left out of that sample, and
// counted.
// With send effects (effects::SendEffects), each voice's sound is also added into the reverb and
// the chorus bus times the voice's send to each (values 0..1, taking effect at their times), and
// the effects' returns join the sum before the master gain.
#pragma once

#include "host/effects/SendEffects.h"
#include "host/patch/Patch.h"

#include <functional>
#include <memory>
#include <vector>

namespace plughost::patch {

class MixNode : public PatchNode {
public:
    enum VoiceInput : int32_t {
        PIN_LEFT = 0,
        PIN_RIGHT = 1,
        PIN_LEVEL = 2,
        PIN_ENVELOPE = 3,
        PIN_REVERB_SEND = 4, // values 0..1
        PIN_CHORUS_SEND = 5, // values 0..1
        PINS_PER_VOICE = 6
    };
    static int32_t input(int32_t voice, VoiceInput i) { return voice * PINS_PER_VOICE + i; }

    // sink: each block's samples, interleaved left, right. masterGain: a factor on the sum.
    // effects: the send buses and their effects (sized for at least blockSize frames), or none.
    MixNode(int32_t voices, int32_t blockSize, std::function<void(std::span<const float>)> sink,
            float masterGain = 1.0f, std::unique_ptr<effects::SendEffects> effects = nullptr);
    ~MixNode() override;

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const PatchEvent& event) override;
    void receiveAudio(int32_t input, std::span<const float> samples) override;

    int64_t frames() const { return frames_; }
    // Samples of the mix (left and right counted apart) from which something not finite was left
    // out.
    int64_t repaired() const { return repaired_; }

    const effects::SendEffects* effects() const { return effects_.get(); }
    // Whether an effect still sounds (its tail after the voices that fed it).
    bool effectsRunning() const {
        return effects_ && (effects_->running(effects::SendEffects::REVERB) ||
                            effects_->running(effects::SendEffects::CHORUS));
    }

private:
    // A voice's sends to the two buses, and the values that replace them at changeAt.
    struct Sends {
        float now[2] = {0.0f, 0.0f};
        float next[2] = {0.0f, 0.0f};
        uint64_t changeAt = 0;
        bool pending = false;
    };
    std::vector<std::span<const float>> inputs_; // this block's, by input
    std::vector<float> block_;                   // interleaved, as the sink gets it
    std::vector<float> left_;  // the voices' sum, each side apart (the loops run several frames
    std::vector<float> right_; // at once)
    std::function<void(std::span<const float>)> sink_;
    float masterGain_;
    int64_t frames_ = 0;
    int64_t repaired_ = 0;
    std::unique_ptr<effects::SendEffects> effects_;
    std::vector<Sends> sends_; // by voice
    // The voices that sent sound or a send in this block, or wait for a send's change: the block
    // visits these alone.
    std::vector<int32_t> busy_;
    std::vector<bool> marked_; // by voice: in busy_
    void mark(int32_t voice);

    // A voice's audio inputs in this block.
    struct VoiceSound {
        std::span<const float> left;
        std::span<const float> right;
        std::span<const float> level;
        std::span<const float> envelope;
    };

    void repair(size_t n);
    // Frames [from, to) of a voice into the mix, and into the buses it sends to at these sends
    // (one loop per combination, chosen outside it).
    template <bool kReverb, bool kChorus>
    void mixPart(const VoiceSound& sound, size_t from, size_t to, float reverb, float chorus);
    void mixWithSends(const VoiceSound& sound, size_t from, size_t to, const float sends[2]);
};

} // namespace plughost::patch
