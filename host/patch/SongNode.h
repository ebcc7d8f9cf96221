// The MIDI source of a patch: a list of timed channel messages played out block by block.
#pragma once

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
    // messages in time order (ties keep their order).
    explicit SongNode(std::vector<TimedMessage> messages);

    void process(uint64_t blockStart, int32_t frames) override;

    bool finished() const { return next_ >= messages_.size(); }
    uint64_t lastTime() const { return messages_.empty() ? 0 : messages_.back().time; }

private:
    std::vector<TimedMessage> messages_;
    size_t next_ = 0;
};

} // namespace plughost::patch
