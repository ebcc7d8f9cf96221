// Spectral envelope of a held note and how closely two of them agree.
//
// The magnitude spectrum is averaged over the held part of the note (Hann-windowed frames of
// kFrameSize samples, half overlapping), then gathered into bands on a log-frequency grid: one band
// below 50 Hz, then sixth-octave bands from 50 Hz up to 10 kHz. A log grid gives each octave the
// same weight, as the ear does; on a linear grid three quarters of the bins would lie above
// 2.5 kHz, and the comparison would mostly measure the fine structure between harmonics there
// (which a 1 % pitch difference already moves) instead of the timbre. Pitch is checked on its own.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace survey {

// In-place iterative radix-2 FFT; data.size() is a power of two.
void fft(std::vector<std::complex<double>>& data);

constexpr size_t kFrameSize = 8192; // 5.4 Hz bins at 44.1 kHz: at least one per band

// Band levels in dB (power mean over each band's bins) of samples [from, to) of `x`. Empty when
// the stretch is shorter than one frame.
std::vector<double> bandLevelsDb(const std::vector<float>& x, int rate, size_t from, size_t to);

// Pearson correlation of two band-level vectors, each floored first at kFloorDb below its own
// loudest band. The floor keeps bands that neither side makes audible (the 16-bit quantisation
// of one file, the float silence of the other) from deciding the result; the correlation itself
// ignores a difference in overall gain. 0 when either side is flat.
constexpr double kFloorDb = 60.0;
double levelCorrelation(const std::vector<double>& a, const std::vector<double>& b);

} // namespace survey
