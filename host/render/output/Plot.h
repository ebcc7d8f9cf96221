// A picture of a stereo render, drawn with Cairo into a PNG: the left and the right channel's
// waveform (the lowest and highest sample under each pixel column) above a spectrogram of their
// sum (Hann-windowed FFTs, level in dB from -100 to 0 on a dark-to-bright scale, 0 Hz at the
// bottom, half the sample rate at the top).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::patch {

bool writePlot(int fd, const std::vector<float>& interleaved, int32_t sampleRate,
               std::string& error);

} // namespace plughost::patch
