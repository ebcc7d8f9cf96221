// The triangle LFO: 0 through its delay, then 0, +1, 0, -1, 0 at the quarters of its period,
// whatever steps it is advanced in; an LFO of frequency 0 never moves.
#include "host/voice/Lfo.h"

#include <gtest/gtest.h>

namespace {

using plughost::voice::Lfo;
using plughost::voice::LfoSettings;

TEST(Lfo, WaitsOutItsDelayThenSwingsThroughItsPeriod) {
    Lfo lfo(LfoSettings{0.1, 1.0}, 100.0); // 10 samples of delay, 100 samples a period
    EXPECT_TRUE(lfo.moves());
    lfo.advance(9);
    EXPECT_EQ(lfo.value(), 0.0);
    lfo.advance(1);
    EXPECT_EQ(lfo.value(), 0.0);
    struct Quarter {
        int32_t samples;
        double value;
    };
    for (const Quarter q : {Quarter{12, 0.48}, Quarter{13, 1.0}, Quarter{25, 0.0},
                            Quarter{25, -1.0}, Quarter{25, 0.0}, Quarter{10, 0.4}}) {
        lfo.advance(q.samples);
        EXPECT_NEAR(lfo.value(), q.value, 1e-9) << q.samples;
    }
}

TEST(Lfo, StepsAcrossTheDelayCountOnlyTheSamplesAfterIt) {
    Lfo bySteps(LfoSettings{0.05, 2.0}, 200.0); // 10 samples of delay, 100 a period
    Lfo atOnce(LfoSettings{0.05, 2.0}, 200.0);
    for (int i = 0; i < 7; ++i) {
        bySteps.advance(5);
    }
    atOnce.advance(35);
    EXPECT_NEAR(bySteps.value(), atOnce.value(), 1e-12);
    EXPECT_NEAR(atOnce.value(), 1.0, 1e-12); // 25 samples after the delay: the top
}

TEST(Lfo, FrequencyZeroNeverMoves) {
    Lfo still(LfoSettings{0.0, 0.0}, 44100.0);
    EXPECT_FALSE(still.moves());
    still.advance(12345);
    EXPECT_EQ(still.value(), 0.0);
    EXPECT_FALSE(Lfo().moves());
}

} // namespace
