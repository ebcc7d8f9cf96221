// The MIDI source of a patch: a list of timed channel messages played out block by block.
#pragma once

#include "host/common/TimeOrderedQueue.h"
#include "host/patch/Patch.h"

#include <vector>

namespace plughost::patch {

struct TimedMessage {
    uint64_t time = 0; // host time in samples
    uint32_t message = 0;
};

class SongNode : public PatchNode {
public:
    enum Output : int32_t { PIN_MIDI_OUT = 0 };
    // messages in any order; those of one time play in their order in the list.
    explicit SongNode(std::vector<TimedMessage> messages);

    void process(uint64_t blockStart, int32_t frames) override;

    bool finished() const { return messages_.empty(); }
    uint64_t lastTime() const { return lastTime_; }

private:
    struct TimeOfMessage {
        uint64_t operator()(const TimedMessage& m) const { return m.time; }
    };
    common::TimeOrderedQueue<TimedMessage, TimeOfMessage> messages_; // not played yet
    uint64_t lastTime_ = 0;
};

} // namespace plughost::patch
