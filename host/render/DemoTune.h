// The tune `plughost render` plays when no MIDI file is given: four bars on channel 1 at 120 beats
// a minute (C, A minor, F, G), a held bass note, a chord at the top of each bar and another on its
// third beat while the first still sounds, and an arpeggio of overlapping eighth notes. Up to
// eleven keys are down at once, more than the default polyphony of 8, so the polyphony control
// takes voices over and the voice mutes fade them. Velocities run from soft to loud.
#pragma once

#include "host/render/Render.h"

#include <vector>

namespace plughost::patch {

std::vector<SongMessage> demoTune();

} // namespace plughost::patch
