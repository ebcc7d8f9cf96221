// The reverb tail of one staccato note: how long the render takes, from the note-off, to fall
// 60 dB below its level at the note-off. The level is the RMS of both channels in 10 ms windows;
// the tail ends with the first window below that level less 60 dB, once the render's floor (the
// level of its last second: fluidsynth's reverb leaves a constant residue near -94 dBFS) is taken
// out of every window.
#pragma once

#include "bench/survey/WavFile.h"

#include <string>

namespace survey {

// The staccato note's file: channel 1, piano (bank 0, program 0), reverb send full (CC91 127)
// and chorus none (CC93 0), key 60 at velocity 127 held kTailNoteSeconds, the end of the track
// kTailSilenceSeconds later.
constexpr double kTailNoteSeconds = 0.1;
constexpr double kTailSilenceSeconds = 6.0;
bool writeStaccatoMidi(const std::string& path);

// Seconds from the note-off to the end of the tail; false with `error` when the render is
// silent at the note-off.
bool tailSeconds(const Audio& audio, double noteOffSeconds, double& seconds, std::string& error);

} // namespace survey
