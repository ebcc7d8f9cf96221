#include "host/nodes/ZoneHandleNode.h"

#include <algorithm>

namespace plughost::nodes {

using patch::PatchEvent;

namespace {
// A voice asks for one zone per note; room for a block's worth of notes without growing.
constexpr size_t kPendingRoom = 64;
} // namespace

ZoneHandleNode::ZoneHandleNode(std::shared_ptr<const std::vector<int32_t>> handles)
    : handles_(std::move(handles)) {
    declareOutputs(PIN_HANDLE + 1);
    pending_.reserve(kPendingRoom);
    events(PIN_HANDLE).reserve(kPendingRoom);
    clearOutputs();
}

int32_t ZoneHandleNode::handleOf(int32_t zone) const {
    if (!handles_ || zone < 0 || static_cast<size_t>(zone) >= handles_->size()) {
        return -1;
    }
    return (*handles_)[static_cast<size_t>(zone)];
}

void ZoneHandleNode::receive(int32_t input, const PatchEvent& event) {
    if (input == PIN_ZONE && event.kind == PatchEvent::Kind::Value) {
        pending_.push_back(event);
    }
}

void ZoneHandleNode::process(uint64_t blockStart, int32_t frames) {
    clearOutputs();
    std::vector<PatchEvent>& out = events(PIN_HANDLE);
    const auto send = [&out](uint64_t time, int32_t handle) {
        PatchEvent e;
        e.time = time;
        e.value = handle;
        out.push_back(e);
    };
    if (!started_) {
        zone_ = 0;
        send(blockStart, handleOf(zone_));
        started_ = true;
    }
    const uint64_t blockEnd = blockStart + static_cast<uint64_t>(std::max(frames, 0));
    // Zones due in this block, in time order (one voice's zones come in time order); a later
    // one stays, and of two at one time the second replaces the first, as a loader takes them.
    size_t due = 0;
    for (; due < pending_.size() && pending_[due].time < blockEnd; ++due) {
        if (due + 1 < pending_.size() && pending_[due + 1].time == pending_[due].time) {
            continue;
        }
        const auto zone = static_cast<int32_t>(pending_[due].value);
        if (zone != zone_) {
            zone_ = zone;
            send(std::max(pending_[due].time, blockStart), handleOf(zone));
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(due));
}

} // namespace plughost::nodes
