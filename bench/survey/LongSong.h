// The long synthetic song of the speed benchmark (scripts/bench-songs-each.sh): twenty minutes
// on all 16 channels, drums on channel 10, with what the short General MIDI songs of the bench
// lack: the hold pedal down on every melodic channel for stretches of 10 to 40 s, so that the
// held notes pile up, and program changes every two and a half minutes. Notes are of several
// lengths (a sixteenth to two bars at 120 bpm), some in chords. The same file on every run: the
// choices come from a fixed-seed generator of our own, not from the standard library's
// distributions, whose results differ between library versions.
#pragma once

#include <string>

namespace survey {

constexpr double kLongSongSeconds = 1200.0; // the end of the track; the last note ends 2 s before

// Writes the file; false when it cannot be written.
bool writeLongSong(const std::string& path);

} // namespace survey
