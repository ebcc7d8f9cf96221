/*
 * Plays timed MIDI messages into a patch: they are queued by time, and each block sends the ones
 * due by its end.
 */
#include "host/patch/SongNode.h"

#include <algorithm>

namespace plughost::patch {

SongNode::SongNode(std::vector<TimedMessage> messages) {
    declareOutputs(PIN_MIDI_OUT + 1);
    for (const TimedMessage& m : messages) {
        messages_.insert(m);
        lastTime_ = std::max(lastTime_, m.time);
    }
}

void SongNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    std::vector<PatchEvent>& out = events(PIN_MIDI_OUT);
    for (const TimedMessage& m : messages_.take(blockStart + static_cast<uint64_t>(frames))) {
        PatchEvent e;
        // A message timed before the block, for example 100 when the block starts at 128, goes out
        // at 128.
        e.time = std::max(m.time, blockStart);
        e.kind = PatchEvent::Kind::Midi;
        e.message = m.message;
        out.push_back(e);
    }
}

} // namespace plughost::patch
