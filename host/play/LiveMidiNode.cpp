/*
 * Buffers up to room_ MIDI messages between blocks; process sends them all on its one output at
 * blockStart plus their frame, then empties the buffer.
 */
#include "host/play/LiveMidiNode.h"

#include <algorithm>

namespace plughost::play {

LiveMidiNode::LiveMidiNode(size_t room) : room_(room) {
    declareOutputs(PIN_MIDI_OUT + 1);
    pending_.reserve(room_);
    events(PIN_MIDI_OUT).reserve(room_);
    clearOutputs();
}

bool LiveMidiNode::add(int32_t frame, uint32_t message) {
    if (pending_.size() >= room_) {
        ++dropped_;
        return false;
    }
    // Frames never go backwards: frame 4 after frame 10 is taken at 10.
    const int32_t last = pending_.empty() ? 0 : pending_.back().frame;
    pending_.push_back(Pending{std::max(frame, last), message});
    return true;
}

void LiveMidiNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    std::vector<patch::PatchEvent>& out = events(PIN_MIDI_OUT);
    // Frames outside the block are clamped into it; a block of 0 frames sends everything at its
    // start.
    const int32_t lastFrame = std::max(frames - 1, 0);
    for (const Pending& p : pending_) {
        patch::PatchEvent e;
        e.time = blockStart + static_cast<uint64_t>(std::clamp(p.frame, 0, lastFrame));
        e.kind = patch::PatchEvent::Kind::Midi;
        e.message = p.message;
        out.push_back(e);
    }
    pending_.clear();
}

} // namespace plughost::play
