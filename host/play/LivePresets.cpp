/*
 * Keeps each channel's settled preset, the bank from its last CC0, and the program changes of the
 * current block with their times. take records these changes, at resolves the preset for a time
 * within the block, and beginBlock settles the last change of each channel.
 */
#include "host/play/LivePresets.h"

#include "host/midi/MidiMessage.h"

namespace plughost::play {

namespace {
constexpr int32_t kPercussionChannel = 10;
} // namespace

LivePresets::LivePresets(std::vector<render::PresetChoice> normal,
                         std::vector<render::PresetChoice> percussion)
    : normal_(std::move(normal)), percussion_(std::move(percussion)) {
    for (int32_t c = 1; c <= 16; ++c) {
        // Every channel starts on bank 0, program 0, resolved through the tables.
        channels_[static_cast<size_t>(c - 1)].settled = choose(c, 0, 0);
    }
}

render::PresetChoice LivePresets::choose(int32_t channel, int32_t bank, int32_t program) const {
    if (channel == kPercussionChannel) {
        // A program outside the percussion table falls back to bank 128 with that program.
        return static_cast<size_t>(program) < percussion_.size()
                   ? percussion_[static_cast<size_t>(program)]
                   : render::PresetChoice{128, program};
    }
    // Bank 1, program 5 looks up index 133; an index past the table falls back to the wanted bank
    // and program.
    const size_t index = static_cast<size_t>(bank) * 128 + static_cast<size_t>(program);
    return index < normal_.size() ? normal_[index] : render::PresetChoice{bank, program};
}

void LivePresets::beginBlock() {
    for (Channel& c : channels_) {
        if (c.count > 0) {
            c.settled = c.changes[c.count - 1].preset;
            c.count = 0;
        }
    }
}

void LivePresets::take(uint64_t time, uint32_t message) {
    const midi::MidiMessage m(message);
    // Running-status data bytes and system messages carry no channel, so they are ignored.
    if (m.status() < 0x80 || m.type() == midi::MessageType::System) {
        return;
    }
    const int32_t channel = m.channel() + 1;
    Channel& c = channels_[static_cast<size_t>(m.channel())];
    // Channel 10 ignores CC0, so its bank never changes.
    if (m.isController(midi::CC_BANK_SELECT) && channel != kPercussionChannel) {
        c.bank = m.value();
        return;
    }
    if (m.type() != midi::MessageType::ProgramChange) {
        return;
    }
    const Change change{time, choose(channel, c.bank, m.program())};
    // A second change at the same time replaces the first; when all 16 slots are full, the newest
    // change overwrites the last slot.
    if (c.count > 0 && c.changes[c.count - 1].time == time) {
        c.changes[c.count - 1] = change;
    } else if (c.count < kChangesPerBlock) {
        c.changes[c.count++] = change;
    } else {
        c.changes[kChangesPerBlock - 1] = change;
    }
}

render::PresetChoice LivePresets::at(int32_t channel, uint64_t time) const {
    if (channel < 1 || channel > 16) {
        return render::PresetChoice{};
    }
    const Channel& c = channels_[static_cast<size_t>(channel - 1)];
    render::PresetChoice preset = c.settled;
    // The changes are in time order, so the scan stops at the first change after `time`.
    for (size_t i = 0; i < c.count && c.changes[i].time <= time; ++i) {
        preset = c.changes[i].preset;
    }
    return preset;
}

} // namespace plughost::play
