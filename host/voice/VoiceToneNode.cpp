/*
 * Filters and pans one voice between its player and the mix. receive queues the resonance and the
 * four pan factors with their times, and receiveAudio keeps this block's input and cutoff spans.
 * process walks the block in stretches between the queued values, rendering each stretch with the
 * values in force before it. The spans are dropped after every process, so they must arrive again
 * each block.
 */
#include "host/voice/VoiceToneNode.h"

#include <algorithm>

namespace plughost::voice {

using patch::blockOffset;
using patch::PatchEvent;
using patch::TimedInput;

// The buffers keep at least one sample even for a block size of 0.
VoiceToneNode::VoiceToneNode(int32_t blockSize, double sampleRate)
    : filter_(sampleRate), left_(static_cast<size_t>(std::max(blockSize, 1))),
      right_(static_cast<size_t>(std::max(blockSize, 1))) {
    declareOutputs(PIN_RIGHT + 1);
}

void VoiceToneNode::receive(int32_t input, const PatchEvent& event) {
    // The audio pins are not queued; only the resonance and pan pins (3 to 7) are.
    if (input >= PIN_RESONANCE && input <= PIN_RIGHT_TO_RIGHT) {
        pending_.insert(input, event);
    }
}

void VoiceToneNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input == PIN_LEFT) {
        inLeft_ = samples;
    } else if (input == PIN_RIGHT) {
        inRight_ = samples;
    } else if (input == PIN_CUTOFF) {
        cutoff_ = samples;
    }
}

void VoiceToneNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    // n is the shortest of the frame count, the buffers and both inputs, so a block with no player
    // audio gives n = 0.
    const auto n = static_cast<int32_t>(std::min(
        {static_cast<size_t>(std::max(frames, 0)), left_.size(), inLeft_.size(), inRight_.size()}));
    // A cutoff span shorter than n turns off filtering for the whole block.
    const bool filtering = cutoff_.size() >= static_cast<size_t>(n);
    int32_t done = 0;
    // Up to each change, the stretch is filtered and moved with the values before it.
    const auto finish = [&](int32_t to) {
        to = std::min(to, n);
        // A value timed at or before the rendered position changes only the samples after it.
        if (to <= done) {
            return;
        }
        if (filtering) {
            filter_.process({inLeft_.data(), inRight_.data(), cutoff_.data(), left_.data(),
                             right_.data(), pan_},
                            done, to);
        } else {
            for (int32_t k = done; k < to; ++k) {
                const auto i = static_cast<size_t>(k);
                const float l = inLeft_[i];
                const float r = inRight_[i];
                left_[i] = l * pan_.leftToLeft + r * pan_.rightToLeft;
                right_[i] = l * pan_.leftToRight + r * pan_.rightToRight;
            }
        }
        done = to;
    };
    for (const TimedInput& p :
         pending_.take(blockStart + static_cast<uint64_t>(std::max(frames, 0)))) {
        finish(blockOffset(p.event.time, blockStart));
        const auto value = static_cast<float>(p.event.value);
        switch (p.input) {
        case PIN_RESONANCE:
            filter_.setResonance(value);
            break;
        case PIN_LEFT_TO_LEFT:
            pan_.leftToLeft = value;
            break;
        case PIN_RIGHT_TO_LEFT:
            pan_.rightToLeft = value;
            break;
        case PIN_LEFT_TO_RIGHT:
            pan_.leftToRight = value;
            break;
        // Only PIN_RIGHT_TO_RIGHT reaches here, since receive queues nothing else.
        default:
            pan_.rightToRight = value;
            break;
        }
    }
    finish(n);
    quiet_ = n == 0;
    if (n > 0) {
        setAudio(PIN_LEFT, std::span<const float>(left_.data(), static_cast<size_t>(n)));
        setAudio(PIN_RIGHT, std::span<const float>(right_.data(), static_cast<size_t>(n)));
    } else {
        // With no sound in the block the filter is put at rest, so the next note starts from rest.
        filter_.rest();
    }
    inLeft_ = inRight_ = cutoff_ = {};
}

} // namespace plughost::voice
