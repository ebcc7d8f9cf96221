// The render's two send buses and the effects on them: a stereo reverb bus into the Reverb and a
// stereo chorus bus into the Chorus, each there when its settings are given. The mix clears the
// buses each block, adds each voice's sound times its sends into them and has the returns added
// to its output. An effect whose bus has carried nothing for longer than the effect's tail rests:
// it is not run and adds nothing (its state cleared), until a voice sends to it again, so a song
// that sends nothing renders bit for bit as without effects.
#pragma once

#include "host/effects/Chorus.h"
#include "host/effects/Reverb.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace plughost::effects {

class SendEffects {
public:
    enum Bus : int32_t { REVERB = 0, CHORUS = 1, BUS_COUNT = 2 };

    SendEffects(const std::optional<ReverbSettings>& reverb,
                const std::optional<ChorusSettings>& chorus, double sampleRate, int32_t blockSize);

    bool has(Bus bus) const { return bus == REVERB ? reverb_.has_value() : chorus_.has_value(); }
    int32_t blockSize() const { return blockSize_; }
    // A bus's left or right samples for this block (blockSize of them), to add into.
    float* left(Bus bus) { return buses_[static_cast<size_t>(bus)].left.data(); }
    float* right(Bus bus) { return buses_[static_cast<size_t>(bus)].right.data(); }

    // A new block of n frames: both buses silent.
    void clear(size_t n);
    // Something was added into the bus this block.
    void fed(Bus bus) { buses_[static_cast<size_t>(bus)].fed = true; }
    // The returns of this block's buses added to the interleaved stereo `out` (n frames). A bus
    // sample that is not finite is taken as silence, so no effect's state is ever lost to one.
    void addReturns(float* out, size_t n);

    // Whether the effect ran in the last block.
    bool running(Bus bus) const { return buses_[static_cast<size_t>(bus)].running; }

private:
    struct BusState {
        std::vector<float> left;
        std::vector<float> right;
        bool fed = false;
        bool running = false;
        size_t quietFrames = 0; // since the bus was last fed
    };
    // Whether the bus's effect runs this block (and the bus is made safe to run it on).
    bool wakes(BusState& bus, size_t tail, size_t n);

    std::optional<Reverb> reverb_;
    std::optional<Chorus> chorus_;
    BusState buses_[BUS_COUNT];
    int32_t blockSize_;
};

} // namespace plughost::effects
