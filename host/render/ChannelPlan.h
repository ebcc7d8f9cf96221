// Which channels of a song the render plays and which preset each plays when, read from the song
// as a General MIDI synthesizer reads it (program changes in the bank CC0 set, channel 10 at bank
// 128 or any channel a GS rhythm part names, resets, fluidsynth's fallbacks, each reported once;
// the rules: docs/general-midi.md, "Presets" and "Song-wide messages").
// A forced preset (--bank/--preset) is played on every channel from the start instead.
// Whether the SoundFont has a preset is decided by the loader's rule (loaderSelection in
// SoundfontPresets.h), so a warning says what the loader will play: a forced preset whose numbers
// the loader reads as another is planned as that one.
#pragma once

#include "host/render/Render.h"
#include "host/render/SoundfontPresets.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plughost::render {

struct ChannelPlanOptions {
    int32_t onlyChannel = 0;            // 1..16, or 0 for every channel with notes
    std::optional<PresetChoice> forced; // one preset for every channel, from the start
    // Each file's preset data (by SoundfontPreset::file), null where it was not read: a preset
    // that starts more than kMostLayersPerNote layers on one note is then planned as one the file
    // lacks, with the reason in its warning.
    std::vector<const PresetData*> data;
    // The song's song-wide messages, in time order: resets and GS rhythm parts change the plan
    // from their time on.
    std::span<const SongWideEvent> songWide;
};

// The plans in channel order. presets must hold the file's presets (not empty). warnings gets
// one line per distinct preset that fell back (or is missing, or read as another, when forced), to
// follow the SoundFont's name and "has ": "no preset 7 in bank 3; playing 0:7 Name instead".
std::vector<ChannelPlan> planChannels(const std::vector<SongMessage>& song,
                                      const std::vector<SoundfontPreset>& presets,
                                      const ChannelPlanOptions& options,
                                      std::vector<std::string>& warnings);

// What a live channel plays for each preset its messages may ask for, by the same rules: for a
// percussion channel (10) the program alone is the index (bank 128), for the others
// bank * 128 + program, the bank as CC0 sets it (0..127). A forced preset is every entry.
// warnings: the forced preset's line, as planChannels gives it.
std::vector<PresetChoice> playablePresets(const std::vector<SoundfontPreset>& presets,
                                          const ChannelPlanOptions& options, bool percussion,
                                          std::vector<std::string>& warnings);

// What a channel line says of the presets a channel played: each once, in the order first
// played, "0:0 Piano, 0:48 Strings"; past the first kPresetsShown, "and N more"; when the channel
// came back to a preset, the count of its changes after them: "(100000 changes)". So a song of
// many program changes gives a short line.
constexpr size_t kPresetsShown = 8;
std::string presetsText(const std::vector<SoundfontPreset>& presets,
                        const std::vector<PresetChange>& played);

// One line per preset the plans play in which no zone reaches a sample: its bags, its zones'
// instrument links or their sample links all point past the end of their lists (or it has no
// zone). Such a preset renders silence; the line, to follow the SoundFont's name and "has " as the
// planning's warnings do, says so once however often the song asks for it.
std::vector<std::string> silentPresets(const std::vector<ChannelPlan>& plans,
                                       const std::vector<SoundfontPreset>& presets,
                                       const std::vector<const PresetData*>& data);

// The preset's name in the list, or "?" when it has none there.
std::string presetName(const std::vector<SoundfontPreset>& presets, const PresetChoice& choice);

} // namespace plughost::render
