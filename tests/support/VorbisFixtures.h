// Ogg Vorbis streams for compressed-SoundFont fixtures.
#pragma once

#include "sf2/writer/SoundfontWriter.h"

namespace testsupport {

// fixtures/tone441.ogg: 4410 samples (0.2 s) of a 441 Hz sine at amplitude 12000, mono, 22050 Hz,
// encoded by libsndfile at Vorbis quality 0.1. Decoded, it is a sine of period 50 samples.
const sf2::writer::Bytes& vorbisTone441();
constexpr uint32_t kTone441Samples = 4410;
constexpr uint32_t kTone441Period = 50;

} // namespace testsupport
