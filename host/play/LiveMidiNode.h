// The MIDI source of a live patch: before each block the thread that runs the patch hands it the
// cycle's channel messages, each at its frame within the block (JACK's event time), and the block
// sends them at those host times, sample-accurate. Its room for one block is fixed when it is
// made; messages beyond it are dropped and counted, never waited for and never stored elsewhere.
#pragma once

#include "host/patch/Patch.h"

#include <cstdint>
#include <vector>

namespace plughost::play {

class LiveMidiNode : public patch::PatchNode {
public:
    enum Output : int32_t { PIN_MIDI_OUT = 0 };

    // room: the most messages one block carries.
    explicit LiveMidiNode(size_t room);

    // A message at `frame` of the next block (frames in order; an earlier frame than the last
    // one given is taken as that one). False, with the message counted as dropped, when the
    // block has no room left.
    bool add(int32_t frame, uint32_t message);

    void process(uint64_t blockStart, int32_t frames) override;

    int64_t dropped() const { return dropped_; }

private:
    struct Pending {
        int32_t frame = 0;
        uint32_t message = 0;
    };
    std::vector<Pending> pending_; // capacity fixed at construction
    size_t room_;
    int64_t dropped_ = 0;
};

} // namespace plughost::play
