// Which preset each channel plays while MIDI arrives live: bank select (CC0) sets the bank for
// the next program change, a program change selects a preset in it, channel 10 plays bank 128,
// each wanted preset resolved by the render's rules (render::playablePresets, made before the
// patch starts). A note-on asks for the preset of its channel at its host time, so a program
// change in the same cycle as a note counts for the note only when it comes before it.
//
// Every call is made from the thread that runs the patch; nothing allocates after construction.
#pragma once

#include "host/render/Render.h"

#include <array>
#include <cstdint>
#include <vector>

namespace plughost::play {

class LivePresets {
public:
    // normal: by bank * 128 + program; percussion: by program (channel 10).
    LivePresets(std::vector<render::PresetChoice> normal,
                std::vector<render::PresetChoice> percussion);

    // The changes of the last block become what each channel plays from now on.
    void beginBlock();
    // A channel message at host time `time` (messages come in time order within a block).
    void take(uint64_t time, uint32_t message);
    // The preset channel (1..16) plays at host time `time` of the current block or later.
    render::PresetChoice at(int32_t channel, uint64_t time) const;

private:
    struct Change {
        uint64_t time = 0;
        render::PresetChoice preset;
    };
    // Program changes of one channel in one block that a note may still ask about; beyond this
    // the last one is replaced (a note takes the preset of the latest change before it anyway,
    // off by at most the changes that came after the room ran out).
    static constexpr size_t kChangesPerBlock = 16;
    struct Channel {
        int32_t bank = 0; // from CC0, for the next program change
        render::PresetChoice settled;
        std::array<Change, kChangesPerBlock> changes{};
        size_t count = 0;
    };
    render::PresetChoice choose(int32_t channel, int32_t bank, int32_t program) const;

    std::vector<render::PresetChoice> normal_;
    std::vector<render::PresetChoice> percussion_;
    std::array<Channel, 16> channels_{};
};

} // namespace plughost::play
