// One zone of a SoundFont note as the host's voice plays it: the zone's generators (instrument
// values absolute, preset values added: host/render/SoundfontVoicing) and its modulators (the
// defaults, the instrument's and the preset's, merged: Modulators.h). A voice computes its
// settings from them at its note-on, and again for what a controller moves while it sounds.
#pragma once

#include "host/voice/Modulators.h"
#include "host/voice/NoteVoicing.h"

#include <array>
#include <cstdint>
#include <memory>

namespace plughost::voice {

// A value for every generator number.
using GeneratorValues = std::array<double, sf2::kGeneratorCount>;

struct ZoneVoicing {
    // The preset that plays the zone's sample in the render's zone SoundFont.
    int32_t playerZone = -1;
    // The preset header the zone belongs to (exclusive classes act within one preset).
    int64_t preset = -1;
    GeneratorValues generators{};
    std::shared_ptr<const ModulatorSet> modulators;
    // A stereo pair played as one voice: the pans of its left-hand and right-hand halves, each its
    // zone's pan generator (a pair whose other zone the note does not reach: -500 and 500, moved
    // by the one zone's pan).
    bool stereo = false;
    double leftPan = -500.0;
    double rightPan = 500.0;
    // The zone's tuning as SoundFont 2.04 has it: scaleTuning / 100 times the key's distance from
    // the root key, plus the tuning (coarse, fine and the sample's pitch correction, in
    // semitones). The player scales the whole distance instead, the tuning included, so the zone
    // SoundFont gives it no coarse or fine tuning and the voice sends it the pitch that makes the
    // same frequency (playerPitchKey).
    double scale = 1.0;
    double tuning = 0.0;
    double rootKey = 60.0;
    double correction = 0.0; // the sample's pitch correction, semitones
};

// The key (fractional) whose pitch the voice sends the zone's player so that it plays `key`
// moved by `cents`, as 2.04 tunes the zone. A zone of scale 0 plays at its root key's pitch
// whatever the key: the zone SoundFont gives its player a scale of 1 then.
double playerPitchKey(const ZoneVoicing& zone, double key, double cents);

// The settings of a voice of `zone` whose modulators add `modulated` (by generator), for the
// note's key (the zone's keynum generator, when set, stands for it).
NoteVoicing settingsOf(const ZoneVoicing& zone, const GeneratorValues& modulated, int32_t key);

// The zone's initial attenuation counts at this fraction of its centibels, as the hardware the
// SoundFonts are voiced on attenuates (docs/general-midi.md, "Deviations").
constexpr double kAttenuationScale = 0.4;

} // namespace plughost::voice
