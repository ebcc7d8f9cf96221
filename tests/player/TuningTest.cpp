// Key, velocity and phase increment arithmetic.
#include "sampler/sound/Tuning.h"

#include "tests/player/PlaybackModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

// The power behind the increments against the C library's: never more than the last bit apart,
// and the truncated increments it gives are the library's, over a million pitch distances.
TEST(Tuning, PowerOfTwoMatchesTheLibraryWithinTheLastBit) {
    uint32_t seed = 99;
    int lastBitApart = 0;
    for (int n = 0; n < 1000000; ++n) {
        seed = seed * 1664525u + 1013904223u;
        // Distances of up to 40 octaves either way, every fourth one on the semitone grid.
        float x = float(int32_t(seed)) * (40.0f / 2147483648.0f);
        if (n % 4 == 0)
            x = std::nearbyint(x * 120.0f) / 120.0f;
        const double ours = powerOfTwo(x), theirs = std::exp2(double(x));
        if (ours != theirs) {
            ++lastBitApart;
            ASSERT_TRUE(ours == std::nextafter(theirs, 0.0) ||
                        ours == std::nextafter(theirs, HUGE_VAL))
                << x;
        }
        for (double ratio : {1.0, 0.5, double(44100.0f / 48000.0f)}) {
            const double step = theirs * ratio * kPhaseOne;
            if (step < double(kMaxIncrement)) {
                ASSERT_EQ(int64_t(ours * ratio * kPhaseOne), int64_t(step)) << x;
            }
        }
    }
    EXPECT_LT(lastBitApart, 5000); // about 0.1 %: only results lying at a rounding boundary
    for (int octave = -60; octave <= 60; ++octave) // whole octaves are exact
        EXPECT_EQ(powerOfTwo(double(octave)), std::ldexp(1.0, octave));
}

// The pitch-modulated loops take their increments four at a time; each must equal the single
// computation, including pitches that leave the fast range, NaN and infinite rate ratios.
TEST(Tuning, IncrementsOfARunEqualThoseOneAtATime) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> pitch;
    for (int i = 0; i < 400; ++i)
        pitch.push_back(0.5f + 0.3f * float(std::sin(i * 0.7)));
    for (float odd : {nan, inf, -inf, 150.0f, -150.0f, 1.25f, -0.0f, 0.0f})
        pitch.insert(pitch.begin() + 37 * int(pitch.size() % 9), odd);
    const struct {
        float refPitch, scale, rateRatio;
    } tunings[] = {{0.5f, 10.0f, 1.0f},   {0.43f, 5.0f, 0.3f}, {0.5f, 10.0f, inf},
                   {0.5f, 10.0f, nan},    {0.5f, 10.0f, 0.0f}, {0.5f, -12.0f, -1.0f},
                   {0.5f, 10.0f, 1.0e30f}};
    int codesRun = 0;
    for (IncrementCode code : {IncrementCode::Portable, IncrementCode::Avx2}) {
        if (!incrementCodeAvailable(code))
            continue; // this processor lacks it
        ++codesRun;
        for (const auto& t : tunings) {
            for (size_t start : {size_t(0), size_t(1), size_t(3)}) {
                const int32_t n = int32_t(pitch.size() - start);
                std::vector<uint32_t> run(static_cast<size_t>(n));
                phaseIncrementsWith(code, pitch.data() + start, n, t.refPitch, t.scale, t.rateRatio,
                                    run.data());
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(run[size_t(i)],
                              uint32_t(phaseIncrement(pitch[start + size_t(i)], t.refPitch, t.scale,
                                                      t.rateRatio)))
                        << "code " << int(code) << " tuning " << t.refPitch << "/" << t.scale << "/"
                        << t.rateRatio << " at " << i;
            }
        }
    }
    EXPECT_GE(codesRun, 1);
    // The render loops' entry point agrees too.
    std::vector<uint32_t> viaEntry(pitch.size()), portable(pitch.size());
    phaseIncrements(pitch.data(), int32_t(pitch.size()), 0.5f, 10.0f, 1.0f, viaEntry.data());
    phaseIncrementsWith(IncrementCode::Portable, pitch.data(), int32_t(pitch.size()), 0.5f, 10.0f,
                        1.0f, portable.data());
    EXPECT_EQ(viaEntry, portable);
}
