// The eight-point windowed-sinc coefficients the players interpolate with.
#pragma once

namespace sampler {

// 32 phases of a Hann-windowed sinc, one per 1/32 sample, plus a 33rd row (the first one moved a
// sample later) so that blending row r with row r + 1 never needs a wrap. Tap k weighs the sample
// k - 3 places after the read position. Every row sums to 1.
struct SincTable {
    static constexpr int kRows = 33;
    static constexpr int kTaps = 8;
    float rows[kRows][kTaps];
    float spare; // the first row's last tap, left over when row 32 was shifted from row 0
};

// The one table of the process, built on first use and read-only afterwards. Players take it in
// their Activate so that the audio path never builds it.
const SincTable& sincTable();

// Fills a table; exposed so that the build itself can be checked.
void buildSincTable(SincTable& table);

} // namespace sampler
