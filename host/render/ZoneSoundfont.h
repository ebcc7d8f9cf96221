// The SoundFont the render's players read: one preset for each distinct zone a note can play, so
// that every zone of a note sounds through a player of its own, with its own envelopes, filter,
// pan and modulators in the host's voice, while the plug-in stays as it is (its player mixes
// every layer a preset gives a key, and reads a zone's instrument-level generators only).
//
// A zone here is what the player reads of an instrument zone played through a preset zone: the
// sample, the sample-address offsets, the sample modes, the root key and the scale tuning, with
// the preset level's values folded in as SoundFont 2.04 adds them. Its coarse and fine tuning are
// 0: the voice moves the pitch it sends the player instead (ZoneVoicing.h, playerPitchKey). Preset
// n of the file (bank n / 128, preset n % 128) holds zone n alone over every key and velocity, at
// pan 0 (the host pans the voice). Zones that read alike share one preset.
//
// The file is made in the host and handed to the loaders through their file services
// (common::VirtualFile): its sample data is the original file's "smpl" chunk, read from that file
// as the plug-in asks for it (no second copy in the host), and its sample headers are the
// original's, byte for byte, so compressed samples decode as they would from the original.
#pragma once

#include "host/common/VirtualFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plughost::render {

// The generators a player reads of one zone, by their place in PlayerZone::kGenerators.
struct PlayerZone {
    static constexpr std::array<uint16_t, 11> kGenerators = {
        0,  // startAddrsOffset
        1,  // endAddrsOffset
        2,  // startloopAddrsOffset
        3,  // endloopAddrsOffset
        4,  // startAddrsCoarseOffset
        12, // endAddrsCoarseOffset
        45, // startloopAddrsCoarseOffset
        50, // endloopAddrsCoarseOffset
        54, // sampleModes
        56, // scaleTuning
        58, // overridingRootKey
    };
    uint16_t sample = 0;
    std::array<int16_t, kGenerators.size()> values{};

    auto operator<=>(const PlayerZone&) const = default;
};

class ZoneSoundfont final : public common::VirtualFile {
public:
    // The most zones one file can hold: the format's bag and generator indices are 16 bits.
    static constexpr int32_t kMostZones = 65535;

    // The file's sample data and sample headers; false when it is not a SoundFont whose sample
    // chunk can be found.
    bool open(const std::string& path, const std::vector<uint8_t>& sampleHeaders);

    // The preset number of the zone, added when it is new; -1 when the file is full or already
    // finished.
    int32_t add(const PlayerZone& zone);
    // The preset number of a zone added before; -1 for one never added.
    int32_t find(const PlayerZone& zone) const;
    int32_t zones() const { return static_cast<int32_t>(zones_.size()); }

    // Lays the file out; nothing can be added afterwards.
    void finish();

    uint64_t size() const override;
    bool readAt(uint64_t offset, void* out, size_t n) const override;

private:
    std::string path_;
    uint64_t sampleOffset_ = 0; // the original's "smpl" body
    uint64_t sampleSize_ = 0;
    std::vector<uint8_t> sampleHeaders_;
    std::vector<PlayerZone> zones_;
    std::map<PlayerZone, int32_t> numbers_;
    int32_t generators_ = 0; // instrument generators the zones take, terminal excluded
    bool finished_ = false;
    // The file: head (form header, sample list header, smpl header), the original's sample
    // bytes, tail (pad byte, the preset data list).
    std::vector<uint8_t> head_;
    std::vector<uint8_t> tail_;
};

} // namespace plughost::render
