// What a SoundFont's notes carry besides their samples, read by the host itself from the preset
// data (preset headers, bags, generators and modulators of presets and instruments, sample
// headers): for a preset, key and velocity, every pair of a preset zone and an instrument zone
// that the key and velocity fall in, each one zone of the note (a stereo pair's two zones count as
// one), with its generators combined as SoundFont 2.04 does it (instrument values absolute, with
// the instrument's global zone as their default; preset values added, with the preset's global
// zone as theirs: sf2/Zones.h) and its modulators merged (host/voice/Modulators.h). The preset is
// the one the loader picks for the numbers (sf2/PresetRule.h).
//
// Each zone plays through a preset of the render's zone SoundFont (ZoneSoundfont), which
// prepareZones fills with the zones of the presets a render plays.
#pragma once

#include "host/render/SoundfontPresets.h"
#include "host/render/ZoneSoundfont.h"
#include "host/voice/ZoneVoicing.h"
#include "sf2/PresetRule.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace plughost::render {

using voice::ZoneVoicing;

class SoundfontVoicing {
public:
    // False when the file cannot be read as a SoundFont.
    bool read(const std::string& path, const voice::DefaultModulatorOptions& defaults = {});
    // Adds the zones of the preset to the zone SoundFont and keeps the preset's zone pairs, each
    // with what a voice of it plays, so that zonesFor looks up, allocates and walks nothing. False
    // when the file has no room left for one of them (it then plays silence).
    bool prepareZones(int32_t bank, int32_t preset, ZoneSoundfont& zones);
    // The note's zones into `zones` (emptied first), each with its preset in the zone SoundFont
    // given to prepareZones; none for a preset that was not prepared or none of whose zones plays
    // the note. Allocates nothing once `zones` has room for them.
    void zonesFor(int32_t bank, int32_t preset, int32_t key, int32_t velocity,
                  std::vector<ZoneVoicing>& zones) const;
    // The most voices one note of the preset takes (at least its zones on the note; a stereo pair
    // counted as two), at most kMostLayersPerNote.
    int32_t mostZonesPerNote(int32_t bank, int32_t preset) const;
    // The longest volume envelope release (seconds) any note of the preset can have: the most of
    // its zones' release times, whatever the key and velocity; none when the preset has no zone
    // that plays.
    std::optional<double> longestRelease(int32_t bank, int32_t preset) const;
    // The sample headers as the file has them.
    const std::vector<uint8_t>& sampleHeaders() const { return data_.shdr; }

private:
    PresetData data_;
    sf2::PresetIndex presets_; // of data_, built once: a note's look-up does not scan the headers
    std::vector<sf2::Modulator> defaults_;
    // One pair of a preset zone and an instrument zone that reaches a sample the player plays, in
    // the walk's order: where it plays, its stereo pairing and the voice it gives.
    struct PreparedZone {
        int lowKey, highKey, lowVelocity, highVelocity; // both zones' ranges
        int32_t sample;
        int32_t partner; // the stereo partner's sample, -1: plays alone
        bool leftHalf;
        double pan;
        ZoneVoicing voicing; // its player zone -1 when the zone SoundFont had no room
    };
    std::map<uint32_t, std::vector<PreparedZone>> prepared_; // by preset header
    // A note's pairing, kept between calls so that zonesFor allocates nothing.
    mutable std::vector<int32_t> partners_;
    mutable std::vector<double> ownPans_;
};

// The voicing of every file of a stack, each read with the defaults; empty when the host cannot
// read one of them.
std::vector<SoundfontVoicing> readVoicings(const std::vector<std::string>& paths,
                                           const voice::DefaultModulatorOptions& defaults = {});

} // namespace plughost::render
