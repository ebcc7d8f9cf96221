#include "host/patch/MixNode.h"

#include <algorithm>
#include <cmath>

namespace plughost::patch {

using effects::SendEffects;

MixNode::MixNode(int32_t voices, int32_t blockSize,
                 std::function<void(std::span<const float>)> sink, float masterGain,
                 std::unique_ptr<SendEffects> effects)
    : inputs_(static_cast<size_t>(std::max(voices, 0) * PINS_PER_VOICE)),
      block_(static_cast<size_t>(std::max(blockSize, 1)) * 2), sink_(std::move(sink)),
      masterGain_(masterGain), effects_(std::move(effects)),
      sends_(static_cast<size_t>(std::max(voices, 0))) {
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
    const int32_t pin = input % PINS_PER_VOICE;
    if (pin != PIN_REVERB_SEND && pin != PIN_CHORUS_SEND) {
        return;
    }
    Sends& s = sends_[static_cast<size_t>(input / PINS_PER_VOICE)];
    const size_t bus = pin == PIN_REVERB_SEND ? SendEffects::REVERB : SendEffects::CHORUS;
    if (!s.pending) {
        s.next[0] = s.now[0];
        s.next[1] = s.now[1];
        s.changeAt = event.time;
    }
    s.next[bus] = static_cast<float>(std::clamp(event.value, 0.0, 1.0));
    s.changeAt = std::min(s.changeAt, event.time);
    s.pending = true;
}

void MixNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input >= 0 && static_cast<size_t>(input) < inputs_.size()) {
        inputs_[static_cast<size_t>(input)] = samples;
    }
}

void MixNode::process(uint64_t blockStart, int32_t frames) {
    const auto n = std::min(static_cast<size_t>(std::max(frames, 0)), block_.size() / 2);
    float* out = block_.data();
    std::fill(out, out + 2 * n, 0.0f);
    if (effects_) {
        effects_->clear(n);
        for (size_t v = 0; v < sends_.size(); ++v) {
            sendVoice(sends_[v], v * PINS_PER_VOICE, blockStart, n);
        }
    }
    for (size_t v = 0; v + PINS_PER_VOICE <= inputs_.size(); v += PINS_PER_VOICE) {
        const auto left = inputs_[v + PIN_LEFT];
        const auto right = inputs_[v + PIN_RIGHT];
        const auto level = inputs_[v + PIN_LEVEL];
        const auto envelope = inputs_[v + PIN_ENVELOPE];
        if (left.size() < n || right.size() < n || level.size() < n || envelope.size() < n) {
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            const float gain = level[k] * envelope[k];
            out[2 * k] += left[k] * gain;
            out[2 * k + 1] += right[k] * gain;
        }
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
    std::fill(inputs_.begin(), inputs_.end(), std::span<const float>());
    frames_ += static_cast<int64_t>(n);
    if (sink_) {
        sink_(std::span<const float>(out, 2 * n));
    }
}

void MixNode::sendVoice(Sends& sends, size_t first, uint64_t blockStart, size_t n) {
    // Where in the block the sends change, if they do.
    size_t change = n;
    if (sends.pending && sends.changeAt < blockStart + n) {
        change =
            sends.changeAt <= blockStart ? 0 : static_cast<size_t>(sends.changeAt - blockStart);
    }
    const auto left = inputs_[first + PIN_LEFT];
    const auto right = inputs_[first + PIN_RIGHT];
    const auto level = inputs_[first + PIN_LEVEL];
    const auto envelope = inputs_[first + PIN_ENVELOPE];
    const bool sounds =
        left.size() >= n && right.size() >= n && level.size() >= n && envelope.size() >= n;
    for (const auto bus : {SendEffects::REVERB, SendEffects::CHORUS}) {
        if (!sounds || !effects_->has(bus)) {
            continue;
        }
        float* busLeft = effects_->left(bus);
        float* busRight = effects_->right(bus);
        const auto part = [&](size_t from, size_t to, float send) {
            if (send == 0.0f || from >= to) {
                return;
            }
            for (size_t k = from; k < to; ++k) {
                const float gain = level[k] * envelope[k] * send;
                busLeft[k] += left[k] * gain;
                busRight[k] += right[k] * gain;
            }
            effects_->fed(bus);
        };
        part(0, change, sends.now[bus]);
        part(change, n, sends.pending ? sends.next[bus] : sends.now[bus]);
    }
    if (change < n) {
        sends.now[0] = sends.next[0];
        sends.now[1] = sends.next[1];
        sends.pending = false;
    }
}

// The block mixed again sample by sample, leaving out each contribution that is not finite and
// any sum that is not.
void MixNode::repair(size_t n) {
    float* out = block_.data();
    for (size_t k = 0; k < 2 * n; ++k) {
        if (std::isfinite(out[k])) {
            continue;
        }
        const size_t side = k % 2 == 0 ? PIN_LEFT : PIN_RIGHT;
        float sum = 0.0f;
        for (size_t v = 0; v + PINS_PER_VOICE <= inputs_.size(); v += PINS_PER_VOICE) {
            const auto sound = inputs_[v + side];
            const auto level = inputs_[v + PIN_LEVEL];
            const auto envelope = inputs_[v + PIN_ENVELOPE];
            if (inputs_[v + PIN_LEFT].size() < n || inputs_[v + PIN_RIGHT].size() < n ||
                level.size() < n || envelope.size() < n) {
                continue;
            }
            const float part = sound[k / 2] * (level[k / 2] * envelope[k / 2]);
            if (std::isfinite(part) && std::isfinite(sum + part)) {
                sum += part;
            }
        }
        sum *= masterGain_;
        out[k] = std::isfinite(sum) ? sum : 0.0f;
        ++repaired_;
    }
}

} // namespace plughost::patch
