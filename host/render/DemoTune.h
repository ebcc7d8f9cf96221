// The tune `plughost render` plays when no MIDI file is given: four bars at 120 beats a minute
// (C, A minor, F, G) on three channels. Channel 1 (program 0): a chord at the top of each bar and
// another on its third beat while the first still sounds, and an arpeggio of overlapping eighth
// notes; up to ten keys are down at once, more than the default polyphony of 8, so the polyphony
// control takes voices over and the voice mutes fade them. Velocities run from soft to loud.
// Channel 2 (program 2): a held bass note per bar. Channel 10: drums on the percussion kit
// (bank 128), kick, snare and hi-hat.
#pragma once

#include "host/render/Render.h"

#include <vector>

namespace plughost::render {

std::vector<SongMessage> demoTune();

} // namespace plughost::render
