// What a node has received for later: events kept in time order (those of one time in their order
// of arrival) and taken out block by block, and where a time falls inside a block. The patch hands
// a node everything sent during a block, some of it stamped for later blocks; a node keeps that
// here until its block comes. The host's one time-ordered queue underneath.
//
//     queue.insert(input, event);                       // from receive
//     for (const TimedInput& p : queue.take(blockStart + frames)) {
//         const int32_t at = blockOffset(p.event.time, blockStart); // from process
//         ...
//     }
#pragma once

#include "host/common/TimeOrderedQueue.h"
#include "host/patch/Patch.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace plughost::patch {

// An event and the input it arrived on.
struct TimedInput {
    int32_t input = 0;
    PatchEvent event;
};

class TimedQueue {
public:
    // Keeps the event after every event of the same time.
    void insert(int32_t input, const PatchEvent& event) { queue_.insert(TimedInput{input, event}); }
    bool empty() const { return queue_.empty(); }
    void reserve(int32_t events) { queue_.reserve(static_cast<size_t>(std::max(events, 0))); }
    // Something falls before host time end.
    bool due(uint64_t end) const { return queue_.due(end); }
    // Takes out everything that falls before host time end, in order. The span stays valid until
    // the next take.
    std::span<const TimedInput> take(uint64_t end) { return queue_.take(end); }

private:
    struct TimeOfInput {
        uint64_t operator()(const TimedInput& p) const { return p.event.time; }
    };
    common::TimeOrderedQueue<TimedInput, TimeOfInput> queue_;
};

// The sample of the block that starts at host time blockStart on which host time `time` falls;
// a time before the block (an event that arrived late) falls on its first sample.
int32_t blockOffset(uint64_t time, uint64_t blockStart);
// The host time of sample `offset` of the block that starts at host time blockStart; an offset
// before the block counts as its first sample.
uint64_t blockTime(uint64_t blockStart, int32_t offset);

} // namespace plughost::patch
