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
    // Adds the zones of the preset to the zone SoundFont, so that zonesFor can name their presets
    // there. False when the file has no room left for one of them (it then plays silence).
    bool prepareZones(int32_t bank, int32_t preset, ZoneSoundfont& zones);
    // The note's zones, each with its preset in the zone SoundFont given to prepareZones (a zone
    // that was not prepared is left out); none when no zone of the preset plays it.
    std::vector<ZoneVoicing> zonesFor(int32_t bank, int32_t preset, int32_t key,
                                      int32_t velocity) const;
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
    const ZoneSoundfont* zones_ = nullptr;
    // The merged modulators of each pair of a preset zone and an instrument zone (by preset
    // header, preset zone and instrument zone, counted in their lists), made once.
    mutable std::map<std::tuple<uint32_t, uint32_t, uint32_t>,
                     std::shared_ptr<const voice::ModulatorSet>>
        modulators_;
};

// The voicing of every file of a stack, each read with the defaults; empty when the host cannot
// read one of them.
std::vector<SoundfontVoicing> readVoicings(const std::vector<std::string>& paths,
                                           const voice::DefaultModulatorOptions& defaults = {});

} // namespace plughost::render
