// The mix sums each voice's sides times its level and envelope, then the master gain; nothing that
// is not finite reaches the sink: a voice's sample that is not, or a sum that overflows, is left
// out of that sample alone, and each such sample is counted.
#include "host/patch/MixNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using plughost::patch::MixNode;

TEST(MixNode, LeavesOutWhatIsNotFiniteAndCountsTheSamplesItRepaired) {
    constexpr int32_t kFrames = 8;
    std::vector<float> mixed;
    MixNode mix(
        2, kFrames,
        [&mixed](std::span<const float> block) { mixed.assign(block.begin(), block.end()); }, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float huge = std::numeric_limits<float>::max();
    std::vector<float> left0(kFrames, 1.0f), right0(kFrames, 2.0f);
    std::vector<float> left1(kFrames, 0.25f), right1(kFrames, 0.5f);
    std::vector<float> level(kFrames, 1.0f), level1(kFrames, 1.0f), envelope(kFrames, 1.0f);
    left0[1] = nan;
    left0[2] = inf;
    right0[3] = -inf;
    level[4] = nan; // both sides of voice 0
    right0[5] = huge;
    right1[5] = huge; // the sum overflows: the second is left out
    for (int32_t v = 0; v < 2; ++v) {
        mix.receiveAudio(MixNode::input(v, MixNode::PIN_LEFT), v == 0 ? left0 : left1);
        mix.receiveAudio(MixNode::input(v, MixNode::PIN_RIGHT), v == 0 ? right0 : right1);
        mix.receiveAudio(MixNode::input(v, MixNode::PIN_LEVEL), v == 0 ? level : level1);
        mix.receiveAudio(MixNode::input(v, MixNode::PIN_ENVELOPE), envelope);
    }
    mix.process(0, kFrames);
    ASSERT_EQ(mixed.size(), size_t(2 * kFrames));
    for (const float s : mixed) {
        EXPECT_TRUE(std::isfinite(s));
    }
    const std::vector<float> expected = {0.625f, 1.25f, 0.125f, 1.25f, 0.125f, 1.25f,
                                         0.625f, 0.25f, 0.125f, 0.25f, 0.625f, huge * 0.5f,
                                         0.625f, 1.25f, 0.625f, 1.25f};
    EXPECT_EQ(mixed, expected);
    EXPECT_EQ(mix.repaired(), 6); // frames 1, 2 and 3 on one side, 4 on both, 5 on the right
}

TEST(MixNode, AFiniteBlockIsTheSumTimesTheMasterGainWithNothingRepaired) {
    std::vector<float> mixed;
    MixNode mix(
        1, 4, [&mixed](std::span<const float> block) { mixed.assign(block.begin(), block.end()); },
        2.0f);
    const std::vector<float> left = {1, 2, 3, 4}, right = {-1, -2, -3, -4}, level = {1, 1, 0.5, 0},
                             envelope = {1, 0.5, 1, 1};
    mix.receiveAudio(MixNode::input(0, MixNode::PIN_LEFT), left);
    mix.receiveAudio(MixNode::input(0, MixNode::PIN_RIGHT), right);
    mix.receiveAudio(MixNode::input(0, MixNode::PIN_LEVEL), level);
    mix.receiveAudio(MixNode::input(0, MixNode::PIN_ENVELOPE), envelope);
    mix.process(0, 4);
    EXPECT_EQ(mixed, (std::vector<float>{2, -2, 2, -2, 3, -3, 0, 0}));
    EXPECT_EQ(mix.repaired(), 0);
}

} // namespace
