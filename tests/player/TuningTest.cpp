// Key, velocity and phase increment arithmetic.
#include "sampler/Tuning.h"

#include "tests/player/PlaybackModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sampler;

TEST(Tuning, KeyFromPitch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float pitch;
        int key;
    } cases[] = {
        {0.5f, 69},
        {0.5f + 1.0f / 120, 70},
        {0.4f, 57},
        {0.5f + 0.4f / 120, 69},
        {0.5f + 0.6f / 120, 70},
        {-3.0f, 0},
        {9.0f, 127},
        {nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyFromPitch(c.pitch), c.key) << "pitch " << c.pitch;
}

TEST(Tuning, VelocityFromInput) {
    const struct {
        float input;
        int velocity;
    } cases[] = {{1.0f, 127},
                 {0.999f, 126},
                 {0.5f, 63},
                 {0.0f, 0},
                 {-0.3f, 0},
                 {3.0f, 127},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(velocityFromInput(c.input), c.velocity) << "input " << c.input;
}

TEST(Tuning, RootSixtyAtPitchHalfAndPointFour) {
    // Recorded at the host rate, root key 60, scaleTuning 100, no tuning offsets.
    for (auto [pitch, semitones] : {std::pair{0.5f, 9.0}, std::pair{0.4f, -3.0}}) {
        const int key = keyFromPitch(pitch);
        const float ref = referencePitch({key, 60, 0, 0, 0});
        const int32_t inc = phaseIncrement(pitch, ref, pitchScale(100), 1.0f);
        EXPECT_NEAR(inc, playermodel::incrementForSemitones(semitones), 4.0) << pitch;
    }
    EXPECT_NEAR(phaseIncrement(0.5f, referencePitch({69, 60, 0, 0, 0}), 10.0f, 1.0f), 28215801, 4);
}

TEST(Tuning, OffsetsMoveTheReferencePitch) {
    const struct {
        int fine, correction, coarse, root;
        double semitonesUp; // how far above the recorded rate pitch 0.5 plays
    } cases[] = {
        {0, 0, 0, 69, 0.0}, {50, 0, 0, 69, 0.5}, {0, -25, 0, 69, -0.25},
        {0, 0, 2, 69, 2.0}, {0, 0, 0, 57, 12.0}, {-100, 30, -1, 70, -2.7},
    };
    for (const auto& c : cases) {
        const float ref = referencePitch({69, c.root, c.fine, c.correction, c.coarse});
        EXPECT_NEAR(phaseIncrement(0.5f, ref, 10.0f, 1.0f),
                    playermodel::incrementForSemitones(c.semitonesUp),
                    playermodel::incrementForSemitones(c.semitonesUp) * 2e-6);
    }
    // The key only selects zones: the reference pitch does not depend on it.
    EXPECT_NEAR(referencePitch({30, 60, 0, 0, 0}), referencePitch({90, 60, 0, 0, 0}), 1e-6f);
}

TEST(Tuning, ScaleTuningAndRateRatio) {
    const float ref = referencePitch({69, 69, 0, 0, 0});
    // scaleTuning 50: an octave of input is half an octave of rate.
    EXPECT_NEAR(phaseIncrement(0.6f, ref, pitchScale(50), 1.0f), std::sqrt(2.0) * 16777216.0, 30);
    EXPECT_NEAR(phaseIncrement(0.5f, ref, pitchScale(0), 1.0f), 16777216.0, 2);
    EXPECT_NEAR(phaseIncrement(0.5f, ref, 10.0f, 22050.0f / 44100.0f), 8388608.0, 2);
}

TEST(Tuning, IncrementsThatDoNotFitAreClamped) {
    const float ref = referencePitch({69, 69, 0, 0, 0});
    EXPECT_EQ(phaseIncrement(2.0f, ref, 10.0f, 1.0f), INT32_MAX);
    EXPECT_EQ(phaseIncrement(0.5f, ref, 10.0f, std::numeric_limits<float>::infinity()), INT32_MAX);
    EXPECT_EQ(phaseIncrement(std::numeric_limits<float>::quiet_NaN(), ref, 10.0f, 1.0f), 0);
    EXPECT_EQ(phaseIncrement(-20.0f, ref, 10.0f, 1.0f), 0);
    // Just below 128 samples per output sample still fits.
    EXPECT_GT(phaseIncrement(0.5f + 0.69f, ref, 10.0f, 1.0f), 2000000000);
}
