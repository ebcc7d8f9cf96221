// The one-note Standard MIDI File that the survey and the load benchmark render: on one channel a
// bank select, a program change, then one note at full velocity held for kNoteSeconds and the end
// of the track kTailSeconds after its note-off.
#pragma once

#include <string>

namespace survey {

constexpr double kNoteSeconds = 1.0; // note-on at 0 s, note-off here
constexpr double kTailSeconds = 0.5; // end of track after the note-off: room for the release

// Writes the file. The bank goes out as CC0 = bank, CC32 = 0, the way a synthesizer in GS bank
// mode (fluidsynth's default) reads it. Bank 128 is the percussion bank, which a drum channel
// (channel 10) plays from without a bank select; there CC0 = 0. `channel` is 1..16, velocity 127
// (the default velocity modulators then neither attenuate nor filter). False when the file cannot
// be written.
bool writeOneNoteMidi(const std::string& path, int channel, int bank, int program, int key);

} // namespace survey
