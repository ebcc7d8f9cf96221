// The tone of one voice between its player and the mix: the SoundFont's lowpass filter
// (LowpassFilter) and the pan: factors from the player's left and right outputs to the voice's
// (Voice::Pan).
//
// Inputs: the player's left and right audio; the voice's cutoff in absolute cents (audio; a
// block without it passes the sound unfiltered); each SoundFont note's resonance in dB (a value
// at the note's start: the filter starts from rest there); the four pan factors (values: left to
// left and right to right 1, the others 0 at the start). Outputs: left and right audio, none
// while the player sends none.
#pragma once

#include "host/patch/Patch.h"
#include "host/patch/TimedQueue.h"
#include "host/voice/LowpassFilter.h"

#include <algorithm>
#include <vector>

namespace plughost::voice {

class VoiceToneNode : public patch::PatchNode {
public:
    enum Pin : int32_t {
        PIN_LEFT = 0,           // in and out
        PIN_RIGHT = 1,          // in and out
        PIN_CUTOFF = 2,         // in
        PIN_RESONANCE = 3,      // in
        PIN_LEFT_TO_LEFT = 4,   // in
        PIN_RIGHT_TO_LEFT = 5,  // in
        PIN_LEFT_TO_RIGHT = 6,  // in
        PIN_RIGHT_TO_RIGHT = 7, // in
    };

    VoiceToneNode(int32_t blockSize, double sampleRate);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    void receiveAudio(int32_t input, std::span<const float> samples) override;
    // No sound came in the last block (the filter is at rest) and no value waits.
    void makeRoom(int32_t events) override {
        events = std::min(events, patch::kVoiceEventRoom);
        PatchNode::makeRoom(events);
        pending_.reserve(events);
    }
    bool resting() const override { return quiet_ && pending_.empty(); }

private:
    LowpassFilter filter_;
    std::vector<float> left_;
    std::vector<float> right_;
    std::span<const float> inLeft_, inRight_, cutoff_; // this block's
    patch::TimedQueue pending_;
    LowpassFilter::Pan pan_;
    bool quiet_ = false; // the last block passed no sound
};

} // namespace plughost::voice
