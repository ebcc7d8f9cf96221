// Turns one matched zone into a SampleLayer: sample choice, stereo pairing, start/end/loop
// positions, loop mode, pan gains, and the tuning that fixes the layer's playback rate.
#pragma once

#include "sampler/sound/SampleLayer.h"
#include "sampler/soundfont/SoundfontData.h"
#include "sampler/soundfont/ZoneRecord.h"

namespace sampler {

// Fills layer from zone (everything but the tuning). False when the zone produces no layer: a ROM
// sample, a sampleID beyond the headers, a file without sample data, or a stereo partner whose
// positions would fall outside the data.
//
// A left or right sample pairs with the sample its link names only when that is another sample
// header (not the terminal record) of the opposite side, neither mono nor ROM; the right-hand
// sample of a pair leads. Without such a partner it plays as a mono sample with the zone's pan.
//
// Positions outside the sample data are clamped to it; a loop whose end does not lie after its
// start, or lies beyond the end, plays as no loop (loop mode 0).
bool buildLayer(const ZoneRecord& zone, const SoundfontData& data, SampleLayer& layer);

// Sets refPitch, scale and rateRatio for a note on key, from zone and the layer's primary sample.
void tuneLayer(SampleLayer& layer, const ZoneRecord& zone, const SoundfontData& data, int key,
               float hostSampleRate);

} // namespace sampler
