// How closely two renders of a whole song agree, as the song benchmark reports it
// (scripts/bench-songs.sh): both are mixed to mono and taken to 22050 Hz first (the mean of each
// pair of samples of a 44100 Hz render).
//   envelopeCorrelation  Pearson correlation of the loudness envelopes: the RMS of 50 ms windows
//                        in dB, floored at -60 dB, over the first 150 s (of the shorter render)
//   levelDb              overall RMS of ours over the reference's, in dB
//   centroidRatio        spectral centroid of ours over the reference's, each from the power
//                        spectrum averaged over Hann-windowed 4096-point frames
//   lastSoundDifference  when our last sound ends minus when the reference's does, in seconds:
//                        the end of the last 50 ms window whose RMS is above -70 dBFS, so that
//                        fluidsynth's trailing 2 s of digital silence does not count
#pragma once

#include "bench/survey/WavFile.h"

#include <string>
#include <vector>

namespace survey {

struct SongComparison {
    double envelopeCorrelation = 0.0;
    double levelDb = 0.0;
    double centroidRatio = 0.0;
    double lastSoundDifference = 0.0;
};

// The end, in seconds, of the last 50 ms window of `mono` (at `rate` Hz) whose RMS is above
// -70 dBFS; 0 when no window is.
double lastSoundSeconds(const std::vector<double>& mono, int rate);

// False with error set when either render is not at 44100 Hz or holds no sound.
bool compareSongs(const Audio& ours, const Audio& reference, SongComparison& result,
                  std::string& error);

} // namespace survey
