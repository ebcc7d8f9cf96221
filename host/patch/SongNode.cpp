#include "host/patch/SongNode.h"

#include <algorithm>

namespace plughost::patch {

SongNode::SongNode(std::vector<TimedMessage> messages) : messages_(std::move(messages)) {
    std::stable_sort(messages_.begin(), messages_.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.time < b.time; });
}

void SongNode::process(uint64_t blockStart, int32_t frames) {
    sent_.clear();
    const uint64_t end = blockStart + static_cast<uint64_t>(frames);
    for (; next_ < messages_.size() && messages_[next_].time < end; ++next_) {
        PatchEvent e;
        e.time = std::max(messages_[next_].time, blockStart);
        e.kind = PatchEvent::Kind::Midi;
        e.message = messages_[next_].message;
        sent_.push_back(e);
    }
}

std::span<const PatchEvent> SongNode::sent(int32_t output) const {
    return output == kMidiOut ? std::span<const PatchEvent>(sent_) : std::span<const PatchEvent>();
}

} // namespace plughost::patch
