#include "host/patch/SongNode.h"

#include <algorithm>

namespace plughost::patch {

SongNode::SongNode(std::vector<TimedMessage> messages) : messages_(std::move(messages)) {
    declareOutputs(PIN_MIDI_OUT + 1);
    std::stable_sort(messages_.begin(), messages_.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.time < b.time; });
}

void SongNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    std::vector<PatchEvent>& out = events(PIN_MIDI_OUT);
    const uint64_t end = blockStart + static_cast<uint64_t>(frames);
    for (; next_ < messages_.size() && messages_[next_].time < end; ++next_) {
        PatchEvent e;
        e.time = std::max(messages_[next_].time, blockStart);
        e.kind = PatchEvent::Kind::Midi;
        e.message = messages_[next_].message;
        out.push_back(e);
    }
}

} // namespace plughost::patch
