// What a SoundFont's notes carry besides their samples (host/voice/NoteVoicing.h), read by the
// host itself from the preset data (preset headers, bags and generators of presets and
// instruments, sample headers): for a preset, key and velocity, every pair of a preset zone and
// an instrument zone that the key and velocity fall in, with the generators combined as
// SoundFont 2.04 does it (instrument values absolute, with the instrument's global zone as their
// default; preset values added, with the preset's global zone as theirs: sf2/Zones.h). The
// preset is the one the loader picks for the numbers (sf2/PresetRule.h).
//
// Where a note's zones differ, the volume envelope is the most open of theirs stage by stage and
// the rest the leading zone's (docs/general-midi.md, "Where a note's zones differ").
#pragma once

#include "host/render/SoundfontPresets.h"
#include "host/voice/NoteVoicing.h"
#include "sf2/PresetRule.h"

#include <optional>
#include <string>

namespace plughost::render {

using voice::LfoSettings;
using voice::NoteVoicing;
using voice::VolumeEnvelope;

class SoundfontVoicing {
public:
    // False when the file cannot be read as a SoundFont.
    bool read(const std::string& path);
    // The note's voicing, or none when no zone of the preset plays it.
    std::optional<NoteVoicing> voicingFor(int32_t bank, int32_t preset, int32_t key,
                                          int32_t velocity) const;
    // The longest volume envelope release (seconds) any note of the preset can have: the most of
    // its zones' release times, whatever the key and velocity; none when the preset has no zone
    // that plays.
    std::optional<double> longestRelease(int32_t bank, int32_t preset) const;

private:
    PresetData data_;
    sf2::PresetIndex presets_; // of data_, built once: a note's look-up does not scan the headers
};

} // namespace plughost::render
