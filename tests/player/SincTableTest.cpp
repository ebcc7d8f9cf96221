// The shared eight-point sinc table.
#include "sampler/sound/SincTable.h"

#include <gtest/gtest.h>

#include <numeric>

using sampler::SincTable;
using sampler::sincTable;

// Each row holds eight taps for one of 33 phases across a sample interval. Rows 0 and 32 are its
// two ends, so each must pass one sample straight through: row 0 on tap 3, row 32 on tap 4.
TEST(SincTable, RowsZeroAndThirtyTwoAreImpulsesOnTheirSample) {
    const SincTable& t = sincTable();
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(t.rows[0][k], k == 3 ? 1.0f : 0.0f, 1e-6f) << "row 0 tap " << k;
        EXPECT_NEAR(t.rows[32][k], k == 4 ? 1.0f : 0.0f, 1e-6f) << "row 32 tap " << k;
    }
    // Beyond the tolerance above, tap 0 of row 32 must come out as exactly zero.
    EXPECT_EQ(t.rows[32][0], 0.0f);
}

TEST(SincTable, RowSixteenIsTheHalfSampleKernel) {
    // Taps k and 7 - k are equal, and each half sums to 0.5 (-0.003451 + 0.039180 - 0.146262 +
    // 0.610533), so the row sums to one.
    const float expected[8] = {-0.003451f, 0.039180f,  -0.146262f, 0.610533f,
                               0.610533f,  -0.146262f, 0.039180f,  -0.003451f};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(sincTable().rows[16][k], expected[k], 1e-6f) << "tap " << k;
}

TEST(SincTable, EveryRowSumsToOneAndMirrorsItsPartner) {
    const SincTable& t = sincTable();
    // Taps are summed in double, starting from 0.0.
    for (int i = 0; i < 33; ++i)
        EXPECT_NEAR(std::accumulate(t.rows[i], t.rows[i] + 8, 0.0), 1.0, 1e-6) << "row " << i;
    // The kernel is even: phase i at tap k sees the distance phase 32 - i sees at tap 7 - k.
    for (int i = 1; i < 32; ++i)
        for (int k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(t.rows[i][k], t.rows[32 - i][7 - k]) << "row " << i << " tap " << k;
}

TEST(SincTable, TheSharedTableIsBuiltOnceAndMatchesAFreshBuild) {
    EXPECT_EQ(&sincTable(), &sincTable());
    // Compared bit for bit, so building the table twice must give identical floats.
    SincTable fresh{};
    sampler::buildSincTable(fresh);
    for (int i = 0; i < 33; ++i)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(fresh.rows[i][k], sincTable().rows[i][k]);
}
