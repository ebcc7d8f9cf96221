/*
 * Mixes every voice's stereo output, weighted sample by sample by its level and envelope, into
 * interleaved stereo that goes to the sink each block. receive and receiveAudio only record inputs
 * and mark voices in busy_. process then visits just those voices, splitting each one where its
 * sends change so the buses get the old values before that point and the new ones after. It then
 * adds the effect returns, applies the master gain and repairs samples that are not finite. At the
 * end inputs are emptied, and only voices with a pending send change stay marked.
 */
#include "host/patch/MixNode.h"

#include <algorithm>
#include <cmath>

namespace plughost::patch {

using effects::SendEffects;

// A negative voice count becomes zero, and a block size below one becomes one. block_ holds two
// samples per frame.
MixNode::MixNode(int32_t voices, int32_t blockSize,
                 std::function<void(std::span<const float>)> sink, float masterGain,
                 std::unique_ptr<SendEffects> effects)
    : inputs_(static_cast<size_t>(std::max(voices, 0) * PINS_PER_VOICE)),
      block_(static_cast<size_t>(std::max(blockSize, 1)) * 2),
      left_(static_cast<size_t>(std::max(blockSize, 1))),
      right_(static_cast<size_t>(std::max(blockSize, 1))), sink_(std::move(sink)),
      masterGain_(masterGain), effects_(std::move(effects)),
      sends_(static_cast<size_t>(std::max(voices, 0))),
      marked_(static_cast<size_t>(std::max(voices, 0)), false) {
    busy_.reserve(marked_.size());
    if (effects_ && effects_->blockSize() < std::max(blockSize, 1)) {
        effects_.reset(); // too small for the blocks: the mix stays dry rather than overrun it
    }
}

MixNode::~MixNode() = default;

void MixNode::receive(int32_t input, const PatchEvent& event) {
    if (input < 0 || static_cast<size_t>(input) >= inputs_.size() ||
        event.kind != PatchEvent::Kind::Value) {
        return;
    }
    // Inputs are laid out voice by voice, six to a voice. For example, input 10 is voice 1, pin 4,
    // its reverb send.
    const int32_t pin = input % PINS_PER_VOICE;
    if (pin != PIN_REVERB_SEND && pin != PIN_CHORUS_SEND) {
        return;
    }
    mark(input / PINS_PER_VOICE);
    Sends& s = sends_[static_cast<size_t>(input / PINS_PER_VOICE)];
    const size_t bus = pin == PIN_REVERB_SEND ? SendEffects::REVERB : SendEffects::CHORUS;
    // The first change in a run starts next from the current sends, so changing one bus keeps the
    // other's value.
    if (!s.pending) {
        s.next[0] = s.now[0];
        s.next[1] = s.now[1];
        s.changeAt = event.time;
    }
    s.next[bus] = static_cast<float>(std::clamp(event.value, 0.0, 1.0));
    // Several changes before they apply all take effect at the earliest of their times, and the
    // last value for each bus wins.
    s.changeAt = std::min(s.changeAt, event.time);
    s.pending = true;
}

void MixNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input >= 0 && static_cast<size_t>(input) < inputs_.size()) {
        inputs_[static_cast<size_t>(input)] = samples;
        mark(input / PINS_PER_VOICE);
    }
}

// marked_ keeps busy_ free of duplicates, so a voice that fills several inputs in one block is
// mixed once.
void MixNode::mark(int32_t voice) {
    if (!marked_[static_cast<size_t>(voice)]) {
        marked_[static_cast<size_t>(voice)] = true;
        busy_.push_back(voice);
    }
}

void MixNode::process(uint64_t blockStart, int32_t frames) {
    // Frames beyond the buffers are dropped, and a negative count mixes nothing. With block size
    // 256 and 300 frames, n is 256.
    const auto n = std::min(static_cast<size_t>(std::max(frames, 0)), block_.size() / 2);
    float* out = block_.data();
    std::fill(out, out + 2 * n, 0.0f);
    std::fill_n(left_.begin(), n, 0.0f);
    std::fill_n(right_.begin(), n, 0.0f);
    if (effects_) {
        effects_->clear(n);
    }
    // The voices that sent something, in the order of the voices (the sum's order).
    std::sort(busy_.begin(), busy_.end());
    for (const int32_t voice : busy_) {
        const size_t v = static_cast<size_t>(voice) * PINS_PER_VOICE;
        const VoiceSound sound{inputs_[v + PIN_LEFT], inputs_[v + PIN_RIGHT],
                               inputs_[v + PIN_LEVEL], inputs_[v + PIN_ENVELOPE]};
        // A voice lacking any of its four inputs for the whole block adds no sound, but its send
        // change still applies below.
        const bool sounds = sound.left.size() >= n && sound.right.size() >= n &&
                            sound.level.size() >= n && sound.envelope.size() >= n;
        if (!effects_) {
            if (sounds) {
                mixPart<false, false>(sound, 0, n, 0.0f, 0.0f);
            }
            continue;
        }
        Sends& sends = sends_[v / PINS_PER_VOICE];
        // Where in the block the sends change, if they do.
        size_t change = n;
        // A change time inside the block splits it, and one at or before the block's start applies
        // from frame 0. For blockStart 1000, n 256 and changeAt 1100, frames 0 to 99 use now and
        // 100 to 255 use next. A later change leaves change at n and keeps the voice pending.
        if (sends.pending && sends.changeAt < blockStart + n) {
            change =
                sends.changeAt <= blockStart ? 0 : static_cast<size_t>(sends.changeAt - blockStart);
        }
        if (sounds) {
            mixWithSends(sound, 0, change, sends.now);
            // With change equal to n, this second call returns at once.
            mixWithSends(sound, change, n, sends.pending ? sends.next : sends.now);
        }
        if (change < n) {
            sends.now[0] = sends.next[0];
            sends.now[1] = sends.next[1];
            sends.pending = false;
        }
    }
    // The voices' sum is kept as separate sides for the vector loops and is interleaved only here,
    // before the returns are added.
    for (size_t k = 0; k < n; ++k) {
        out[2 * k] = left_[k];
        out[2 * k + 1] = right_[k];
    }
    if (effects_) {
        effects_->addReturns(out, n);
    }
    // The master gain, and in the same pass whether anything is not finite (x * 0 is 0 for a
    // finite x, NaN otherwise; four sums that do not wait on each other); the rare block with
    // anything not finite is mixed again with care.
    float check[4] = {};
    for (size_t k = 0; k < 2 * n; ++k) {
        out[k] *= masterGain_;
        check[k % 4] += out[k] * 0.0f;
    }
    if (check[0] + check[1] + check[2] + check[3] != 0.0f) {
        repair(n);
    }
    // Every input empty again; a voice whose sends change in a later block stays marked.
    size_t kept = 0;
    // busy_ is compacted in place. A voice with a pending change keeps its place and mark, so the
    // next block still visits it to apply the change.
    for (const int32_t voice : busy_) {
        const auto v = static_cast<size_t>(voice);
        std::fill_n(inputs_.begin() + static_cast<ptrdiff_t>(v * PINS_PER_VOICE), PINS_PER_VOICE,
                    std::span<const float>());
        if (sends_[v].pending) {
            busy_[kept++] = voice;
        } else {
            marked_[v] = false;
        }
    }
    busy_.resize(kept);
    frames_ += static_cast<int64_t>(n);
    if (sink_) {
        sink_(std::span<const float>(out, 2 * n));
    }
}

namespace {

// n frames of one voice into the mix's sides, and into the buses it sends to. Every buffer is
// apart from every other (the voice's outputs, the mix, the buses), so the loop runs several
// frames at once.
template <bool kReverb, bool kChorus>
void mixFrames(size_t n, const float* __restrict left, const float* __restrict right,
               const float* __restrict level, const float* __restrict envelope,
               float* __restrict outLeft, float* __restrict outRight, float* __restrict reverbLeft,
               float* __restrict reverbRight, float reverb, float* __restrict chorusLeft,
               float* __restrict chorusRight, float chorus) {
    for (size_t k = 0; k < n; ++k) {
        const float gain = level[k] * envelope[k];
        outLeft[k] += left[k] * gain;
        outRight[k] += right[k] * gain;
        if constexpr (kReverb) {
            const float wet = gain * reverb;
            reverbLeft[k] += left[k] * wet;
            reverbRight[k] += right[k] * wet;
        }
        if constexpr (kChorus) {
            const float wet = gain * chorus;
            chorusLeft[k] += left[k] * wet;
            chorusRight[k] += right[k] * wet;
        }
    }
}

} // namespace

template <bool kReverb, bool kChorus>
void MixNode::mixPart(const VoiceSound& sound, size_t from, size_t to, float reverb, float chorus) {
    // Bus pointers start at the same frame as the other buffers. Without effects they are null,
    // and only the no-send version, which never touches them, is called then.
    const auto bus = [this, from](SendEffects::Bus b, bool left) {
        return effects_ ? (left ? effects_->left(b) : effects_->right(b)) + from : nullptr;
    };
    mixFrames<kReverb, kChorus>(
        to - from, sound.left.data() + from, sound.right.data() + from, sound.level.data() + from,
        sound.envelope.data() + from, left_.data() + from, right_.data() + from,
        bus(SendEffects::REVERB, true), bus(SendEffects::REVERB, false), reverb,
        bus(SendEffects::CHORUS, true), bus(SendEffects::CHORUS, false), chorus);
}

void MixNode::mixWithSends(const VoiceSound& sound, size_t from, size_t to, const float sends[2]) {
    if (from >= to) {
        return;
    }
    // A send to a bus the effects lack counts as zero, so that bus is neither fed nor mixed into.
    const float reverb = effects_->has(SendEffects::REVERB) ? sends[SendEffects::REVERB] : 0.0f;
    const float chorus = effects_->has(SendEffects::CHORUS) ? sends[SendEffects::CHORUS] : 0.0f;
    // A bus is reported as fed only when this part of the block sends to it.
    if (reverb != 0.0f) {
        effects_->fed(SendEffects::REVERB);
    }
    if (chorus != 0.0f) {
        effects_->fed(SendEffects::CHORUS);
    }
    // One of four loop versions is chosen here, so the per-frame loop carries no send tests.
    if (reverb != 0.0f && chorus != 0.0f) {
        mixPart<true, true>(sound, from, to, reverb, chorus);
    } else if (reverb != 0.0f) {
        mixPart<true, false>(sound, from, to, reverb, 0.0f);
    } else if (chorus != 0.0f) {
        mixPart<false, true>(sound, from, to, 0.0f, chorus);
    } else {
        mixPart<false, false>(sound, from, to, 0.0f, 0.0f);
    }
}

// The block mixed again sample by sample, leaving out each contribution that is not finite and
// any sum that is not.
void MixNode::repair(size_t n) {
    float* out = block_.data();
    // Only samples that are not finite are recomputed. Even k is left and odd k is right, with k/2
    // the frame, so k 7 is the right side of frame 3.
    for (size_t k = 0; k < 2 * n; ++k) {
        if (std::isfinite(out[k])) {
            continue;
        }
        const size_t side = k % 2 == 0 ? PIN_LEFT : PIN_RIGHT;
        float sum = 0.0f;
        for (const int32_t voice : busy_) {
            const size_t v = static_cast<size_t>(voice) * PINS_PER_VOICE;
            const auto sound = inputs_[v + side];
            const auto level = inputs_[v + PIN_LEVEL];
            const auto envelope = inputs_[v + PIN_ENVELOPE];
            // This follows the same rule as the mix: a voice lacking any full input adds nothing.
            if (inputs_[v + PIN_LEFT].size() < n || inputs_[v + PIN_RIGHT].size() < n ||
                level.size() < n || envelope.size() < n) {
                continue;
            }
            const float part = sound[k / 2] * (level[k / 2] * envelope[k / 2]);
            // A part that is not finite, or one that would push the sum past finite, is skipped,
            // so the other voices still count.
            if (std::isfinite(part) && std::isfinite(sum + part)) {
                sum += part;
            }
        }
        // The recomputed sample is the voices' sum times the master gain; effect returns are not
        // part of it.
        sum *= masterGain_;
        out[k] = std::isfinite(sum) ? sum : 0.0f;
        ++repaired_;
    }
}

} // namespace plughost::patch
