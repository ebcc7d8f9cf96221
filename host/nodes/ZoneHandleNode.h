// A voice's handle source when every zone preset is held for the whole session: the handles the
// loaders that hold the zone presets published, looked up by the zone's preset number (the
// voice bank's PIN_ZONE) and sent on at the time the zone came, as the voice's own loader would
// send its handle after selecting that preset. In the first block it sends zone 0's handle, as a
// loader sends the handle of its first selection (bank 0, preset 0).
//
// Live playing uses it: a loader that selects a preset re-enters the plug-in's store, which looks
// the file up by its path (text it copies), so a note-on would allocate on the process thread.
// Here a note-on only reads a table made before the patch started.
#pragma once

#include "host/patch/Patch.h"
#include "sampler/SampleLoader2PinIndex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plughost::nodes {

class ZoneHandleNode : public patch::PatchNode {
public:
    enum Input : int32_t { PIN_ZONE = 0 };
    enum Output : int32_t { PIN_HANDLE = sampler::loader::PIN_HANDLE };

    // handles: by zone preset number; a number outside it sends -1 (no SoundFont).
    explicit ZoneHandleNode(std::shared_ptr<const std::vector<int32_t>> handles);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    bool resting() const override { return started_ && pending_.empty(); }

private:
    int32_t handleOf(int32_t zone) const;

    std::shared_ptr<const std::vector<int32_t>> handles_;
    std::vector<patch::PatchEvent> pending_; // zones asked for, in the order they came
    int32_t zone_ = -1;                      // the zone whose handle was sent last
    bool started_ = false;
};

} // namespace plughost::nodes
