// The chorus's response to clicks: each voice is one echo whose delay sweeps between the shortest
// delay and that plus the depth, at the rate; the voices' echoes are spread apart; the return is
// deterministic and exactly zero once its input has been silent longer than its longest delay.
#include "host/effects/Chorus.h"
#include "tests/effects/EffectsRig.h"

#include <gtest/gtest.h>

namespace {

using namespace effectstest;
using plughost::effects::Chorus;
using plughost::effects::ChorusSettings;

// Clicks every `spacing` seconds for `seconds`.
Stereo clicks(double seconds, double spacing) {
    Stereo s{std::vector<float>(size_t(seconds * kRate)),
             std::vector<float>(size_t(seconds * kRate))};
    for (double t = 0.0; t < seconds; t += spacing) {
        s.left[size_t(t * kRate)] = 1.0f;
        s.right[size_t(t * kRate)] = 1.0f;
    }
    return s;
}

// The delay (ms) of each echo of one side after the click at `at`: the centre of each run of
// non-zero samples in the 40 ms after it (a fractional delay spreads an echo over two samples).
std::vector<double> echoesMs(const std::vector<float>& side, size_t at) {
    std::vector<double> echoes;
    double weighted = 0.0;
    double weight = 0.0;
    for (size_t k = at; k < std::min(side.size(), at + size_t(0.04 * kRate)); ++k) {
        if (side[k] != 0.0f) {
            weighted += double(k - at) * side[k];
            weight += side[k];
        } else if (weight > 0.0) {
            echoes.push_back(weighted / weight / kRate * 1000.0);
            weighted = weight = 0.0;
        }
    }
    return echoes;
}

TEST(Chorus, EachVoiceIsAnEchoSweepingOverTheDepthAtTheRate) {
    struct Case {
        int32_t voices;
        double depthMs;
        double rateHz;
    };
    for (const Case c :
         {Case{1, 8.0, 0.5}, Case{1, 3.0, 2.0}, Case{3, 8.0, 0.5}, Case{5, 12.0, 1.0}}) {
        Chorus chorus(ChorusSettings{c.voices, c.depthMs, c.rateHz, 1.0}, kRate);
        constexpr double kSpacing = 0.05;
        const Stereo out = run(chorus, clicks(4.0, kSpacing));
        double shortest = 1e9;
        double longest = 0.0;
        std::vector<double> firstVoice; // the delay of one voice's echo after each click
        int clicksHeard = 0;
        int allApart = 0; // clicks after which every voice's echo stands apart
        for (double t = 0.0; t + kSpacing < 4.0; t += kSpacing) {
            const std::vector<double> echoes = echoesMs(out.left, size_t(t * kRate));
            ASSERT_FALSE(echoes.empty()) << t;
            ASSERT_LE(echoes.size(), size_t(c.voices)) << t; // voices crossing may meet
            ++clicksHeard;
            allApart += echoes.size() == size_t(c.voices) ? 1 : 0;
            shortest = std::min(shortest, echoes.front());
            longest = std::max(longest, echoes.back());
            firstVoice.push_back(echoes.front());
        }
        EXPECT_GE(allApart, clicksHeard * 7 / 10);
        EXPECT_NEAR(shortest, Chorus::kShortestDelayMs, 0.3);
        EXPECT_NEAR(longest - shortest, c.depthMs, 0.1 * c.depthMs + 0.3);
        // The sweep repeats once per LFO period: the first click's echo comes back to its delay
        // after 1/rate seconds.
        if (c.voices == 1) {
            const auto period = size_t(std::lround(1.0 / c.rateHz / kSpacing));
            EXPECT_NEAR(firstVoice[period], firstVoice[0], 0.05);
            EXPECT_GT(std::fabs(firstVoice[period / 2] - firstVoice[0]), 0.8 * c.depthMs);
        }
    }
}

TEST(Chorus, SidesSweepAQuarterCycleApart) {
    Chorus chorus(ChorusSettings{1, 8.0, 0.5, 1.0}, kRate);
    const Stereo out = run(chorus, clicks(0.1, 0.05));
    // At phase 0 the left echo sits at the longest delay, the right half-way.
    EXPECT_NEAR(echoesMs(out.left, 0).front(), Chorus::kShortestDelayMs + 8.0, 0.1);
    EXPECT_NEAR(echoesMs(out.right, 0).front(), Chorus::kShortestDelayMs + 4.0, 0.1);
}

TEST(Chorus, LevelOverVoicesScalesTheEchoesAndNoVoicesIsSilence) {
    Chorus one(ChorusSettings{1, 0.0, 0.0, 1.0}, kRate);
    Chorus two(ChorusSettings{2, 0.0, 0.0, 1.0}, kRate);
    Chorus none(ChorusSettings{0, 8.0, 0.3, 1.0}, kRate);
    const Stereo a = run(one, impulse(0.1));
    const Stereo b = run(two, impulse(0.1));
    const Stereo c = run(none, impulse(0.1));
    // Depth 0: both voices land on one delay, and their sum over two is one voice's.
    EXPECT_EQ(a.left, b.left);
    EXPECT_GT(energy(a.left), 0.0);
    EXPECT_EQ(energy(c.left) + energy(c.right), 0.0);
}

TEST(Chorus, SameInputSameBitsAndExactSilenceAfterTheLongestDelay) {
    const Stereo input = clicks(1.0, 0.37);
    Chorus a(ChorusSettings{3, 8.0, 0.3, 2.0}, kRate);
    Chorus b(ChorusSettings{3, 8.0, 0.3, 2.0}, kRate);
    const Stereo x = run(a, input);
    const Stereo y = run(b, input);
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.right, y.right);
    // The last click at 0.74 s: nothing after its longest echo.
    const auto quiet =
        size_t((0.74 + 0.001 * (Chorus::kShortestDelayMs + 8.0)) * kRate) + a.tailFrames();
    EXPECT_EQ(energy(x.left, quiet) + energy(x.right, quiet), 0.0);
}

} // namespace
