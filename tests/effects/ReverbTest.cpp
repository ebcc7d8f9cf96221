// The reverb's impulse response: its decay time follows the room size, its sides follow the
// width, its level follows the level, and it is deterministic, stable at every extreme and
// falls to exact zero (no denormal numbers) after its input stops.
#include "host/effects/Reverb.h"
#include "tests/effects/EffectsRig.h"

#include <gtest/gtest.h>

namespace {

using namespace effectstest;
using plughost::effects::Reverb;
using plughost::effects::ReverbSettings;

Stereo response(const ReverbSettings& settings, double seconds = 6.0) {
    Reverb reverb(settings, kRate);
    return run(reverb, impulse(seconds));
}

TEST(Reverb, DecayTimeFollowsTheRoomSize) {
    double previous = 0.0;
    for (const double room : {0.0, 0.2, 0.5, 1.0}) {
        const Reverb reverb(ReverbSettings{room, 0.0, 0.5, 1.0}, kRate);
        const double measured = decaySeconds(response(ReverbSettings{room, 0.0, 0.5, 1.0}, 12.0));
        // The measured decay is the one the room asks for, and grows with the room.
        EXPECT_NEAR(measured, reverb.decaySeconds(), 0.15 * reverb.decaySeconds()) << room;
        EXPECT_GT(measured, previous * 1.3) << room;
        previous = measured;
    }
}

TEST(Reverb, LinesAreDistinctPrimesThatGrowWithTheRoom) {
    const Reverb small(ReverbSettings{0.0}, kRate);
    const Reverb large(ReverbSettings{1.0}, kRate);
    for (size_t i = 0; i < Reverb::kLines; ++i) {
        EXPECT_LT(small.lengths()[i], large.lengths()[i]);
        for (size_t d = 2; d * d <= large.lengths()[i]; ++d) {
            EXPECT_NE(large.lengths()[i] % d, 0u) << large.lengths()[i];
        }
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(large.lengths()[i], large.lengths()[j]);
        }
    }
}

TEST(Reverb, WidthSpreadsTheSides) {
    // Width 0: the same return on both sides; 1: the two taps apart, little alike.
    const Stereo narrow = response(ReverbSettings{0.2, 0.0, 0.0, 1.0});
    EXPECT_EQ(narrow.left, narrow.right);
    const Stereo wide = response(ReverbSettings{0.2, 0.0, 1.0, 1.0});
    const Stereo half = response(ReverbSettings{0.2, 0.0, 0.5, 1.0});
    EXPECT_LT(std::fabs(correlation(wide.left, wide.right)), 0.2);
    const double halfCorrelation = correlation(half.left, half.right);
    EXPECT_GT(halfCorrelation, 0.5);
    EXPECT_LT(halfCorrelation, 0.95);
}

TEST(Reverb, LevelScalesTheReturnAndZeroIsSilence) {
    const Stereo full = response(ReverbSettings{0.2, 0.0, 0.5, 1.0});
    const Stereo half = response(ReverbSettings{0.2, 0.0, 0.5, 0.5});
    const Stereo none = response(ReverbSettings{0.2, 0.0, 0.5, 0.0});
    const double e = energy(full.left) + energy(full.right);
    // A unit impulse on both sides returns a few times its energy (the lines ring for a second),
    // neither lost nor blown up.
    EXPECT_GT(e, 1.0);
    EXPECT_LT(e, 10.0);
    EXPECT_NEAR((energy(half.left) + energy(half.right)) / e, 0.25, 1e-3);
    EXPECT_EQ(energy(none.left) + energy(none.right), 0.0);
}

TEST(Reverb, DampingTakesTheHighsFirst) {
    // The share of the energy in sample-to-sample differences (the highs) late in the tail.
    const auto highShare = [](const Stereo& s) {
        double diff = 0.0;
        const size_t from = size_t(0.5 * kRate);
        for (size_t k = from + 1; k < s.left.size(); ++k) {
            diff += double(s.left[k] - s.left[k - 1]) * (s.left[k] - s.left[k - 1]);
        }
        return diff / energy(s.left, from);
    };
    const double open = highShare(response(ReverbSettings{0.5, 0.0, 0.5, 1.0}, 2.0));
    const double damped = highShare(response(ReverbSettings{0.5, 1.0, 0.5, 1.0}, 2.0));
    EXPECT_LT(damped, 0.5 * open);
}

TEST(Reverb, SameInputSameBitsAndSilenceAfterTheTail) {
    const Stereo a = response(ReverbSettings{1.0, 0.0, 0.5, 1.0}, 30.0);
    const Stereo b = response(ReverbSettings{1.0, 0.0, 0.5, 1.0}, 30.0);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    // 30 s after the impulse, the longest decay (3.55 s to -60 dB) is far below 1e-25: flushed
    // to exact zero rather than left to crawl through the denormal numbers.
    const size_t last = a.left.size() - 1;
    EXPECT_EQ(a.left[last], 0.0f);
    EXPECT_EQ(a.right[last], 0.0f);
    for (const float s : a.left) {
        ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL);
    }
}

TEST(Reverb, StaysBoundedAtEverySettingUnderLoudNoise) {
    // Full-scale noise for ten seconds at each corner of the settings: the return stays finite
    // and below what a loop gain of one would build.
    Stereo noise{std::vector<float>(size_t(10 * kRate)), std::vector<float>(size_t(10 * kRate))};
    uint32_t x = 1;
    for (size_t k = 0; k < noise.left.size(); ++k) {
        x = x * 1664525u + 1013904223u;
        noise.left[k] = float(int32_t(x)) / 2147483648.0f;
        noise.right[k] = -noise.left[k] * 0.5f;
    }
    for (const double room : {0.0, 1.0}) {
        for (const double damp : {0.0, 1.0}) {
            for (const double width : {0.0, 1.0}) {
                Reverb reverb(ReverbSettings{room, damp, width, 1.0}, kRate);
                const Stereo out = run(reverb, noise);
                float peak = 0.0f;
                for (size_t k = 0; k < out.left.size(); ++k) {
                    ASSERT_TRUE(std::isfinite(out.left[k]) && std::isfinite(out.right[k]));
                    peak = std::max({peak, std::fabs(out.left[k]), std::fabs(out.right[k])});
                }
                EXPECT_LT(peak, 20.0f) << room << " " << damp << " " << width;
                EXPECT_GT(peak, 0.01f);
            }
        }
    }
}

} // namespace
