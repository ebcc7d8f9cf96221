// The tone of a channel's voices between their players and the mix: each voice's SoundFont lowpass
// filter (LowpassFilter) and pan (factors from the player's left and right outputs to the voice's:
// Voice::Pan). One node for all the voices of a channel: a block visits only the voices that sound
// or have something queued, and filters the voices of mono samples four or two at a time
// (LowpassFilter::processFourAlike, processTwoAlike), each voice's results the same bits as when
// filtered alone.
//
// Inputs of voice v, input(v, ...): the player's left and right audio; the voice's cutoff in
// absolute cents (audio; a block without it passes the sound unfiltered); each SoundFont note's
// resonance in dB (a value at the note's start: the filter starts from rest there); the four pan
// factors (values: left to left and right to right 1, the others 0 at the start). Outputs of voice
// v, output(v, ...): left and right audio, none while its player sends none.
#pragma once

#include "host/patch/Patch.h"
#include "host/patch/TimedQueue.h"
#include "host/voice/LowpassFilter.h"

#include <vector>

namespace plughost::voice {

class ToneBank : public patch::PatchNode {
public:
    enum VoiceInput : int32_t {
        PIN_LEFT = 0,
        PIN_RIGHT = 1,
        PIN_CUTOFF = 2,
        PIN_RESONANCE = 3,
        PIN_LEFT_TO_LEFT = 4,
        PIN_RIGHT_TO_LEFT = 5,
        PIN_LEFT_TO_RIGHT = 6,
        PIN_RIGHT_TO_RIGHT = 7,
        INPUTS_PER_VOICE = 8,
    };
    enum VoiceOutput : int32_t { OUT_LEFT = 0, OUT_RIGHT = 1, OUTPUTS_PER_VOICE = 2 };
    static int32_t input(int32_t voice, VoiceInput i) { return voice * INPUTS_PER_VOICE + i; }
    static int32_t output(int32_t voice, VoiceOutput o) { return voice * OUTPUTS_PER_VOICE + o; }

    ToneBank(int32_t voices, int32_t blockSize, double sampleRate);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    void receiveAudio(int32_t input, std::span<const float> samples) override;
    // No voice sounded in the last block or has a value waiting.
    bool resting() const override { return busy_.empty(); }
    void makeRoom(int32_t events) override;

private:
    struct Tone {
        explicit Tone(double sampleRate) : filter(sampleRate) {}
        LowpassFilter filter;
        std::vector<float> left, right;                 // the block's output
        std::span<const float> inLeft, inRight, cutoff; // this block's
        patch::TimedQueue pending;
        LowpassFilter::Pan pan;
    };
    void mark(int32_t voice);
    // The samples of this block the voice has sound for.
    int32_t soundOf(const Tone& t, int32_t frames) const;
    // One voice's block, split at its values' times (each stretch filtered and moved with the
    // values before it).
    void renderAlone(Tone& t, uint64_t blockStart, int32_t frames, int32_t n);
    static LowpassFilter::Stereo streamsOf(Tone& t);

    std::vector<Tone> tones_;
    // The voices this block visits, and by voice whether it is among them: those that received
    // something, sounded in the last block (a silence then rests the filter) or wait for a value.
    std::vector<int32_t> busy_;
    std::vector<bool> marked_;
    // This block's voices of mono samples (both sides alike) filtered whole, no value inside.
    std::vector<int32_t> alike_;
};

} // namespace plughost::voice
