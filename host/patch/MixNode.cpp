#include "host/patch/MixNode.h"

#include <algorithm>
#include <cmath>

namespace plughost::patch {

MixNode::MixNode(int32_t voices, int32_t blockSize,
                 std::function<void(std::span<const float>)> sink, float masterGain)
    : inputs_(static_cast<size_t>(std::max(voices, 0) * PINS_PER_VOICE)),
      block_(static_cast<size_t>(std::max(blockSize, 1)) * 2), sink_(std::move(sink)),
      masterGain_(masterGain) {}

void MixNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input >= 0 && static_cast<size_t>(input) < inputs_.size()) {
        inputs_[static_cast<size_t>(input)] = samples;
    }
}

void MixNode::process(uint64_t /*blockStart*/, int32_t frames) {
    const auto n = std::min(static_cast<size_t>(std::max(frames, 0)), block_.size() / 2);
    float* out = block_.data();
    std::fill(out, out + 2 * n, 0.0f);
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
