#include "host/patch/MixNode.h"

#include <algorithm>

namespace plughost::patch {

MixNode::MixNode(int32_t voices, int64_t expectedFrames)
    : inputs_(static_cast<size_t>(std::max(voices, 0) * kPerVoice)) {
    out_.reserve(static_cast<size_t>(std::max<int64_t>(expectedFrames, 0)) * 2);
}

void MixNode::receiveAudio(int32_t input, std::span<const float> samples) {
    if (input >= 0 && static_cast<size_t>(input) < inputs_.size()) {
        inputs_[static_cast<size_t>(input)] = samples;
    }
}

void MixNode::process(uint64_t /*blockStart*/, int32_t frames) {
    const size_t base = out_.size();
    const auto n = static_cast<size_t>(frames);
    out_.resize(base + 2 * n, 0.0f);
    float* out = out_.data() + base;
    for (size_t v = 0; v + kPerVoice <= inputs_.size(); v += kPerVoice) {
        const auto left = inputs_[v + kLeft];
        const auto right = inputs_[v + kRight];
        const auto level = inputs_[v + kLevel];
        const auto envelope = inputs_[v + kEnvelope];
        if (left.size() < n || right.size() < n || level.size() < n || envelope.size() < n) {
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            const float gain = level[k] * envelope[k];
            out[2 * k] += left[k] * gain;
            out[2 * k + 1] += right[k] * gain;
        }
    }
    std::fill(inputs_.begin(), inputs_.end(), std::span<const float>());
}

} // namespace plughost::patch
