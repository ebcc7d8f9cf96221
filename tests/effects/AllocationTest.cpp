// The effects and the mix that feeds them allocate nothing while they process: counted with a
// replacement of the global allocation functions (tests/support/allocation).
#include "host/effects/SendEffects.h"
#include "host/patch/MixNode.h"
#include "tests/effects/EffectsRig.h"
#include "tests/support/CountedAllocation.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace effectstest;
using plughost::effects::ChorusSettings;
using plughost::effects::ReverbSettings;
using plughost::effects::SendEffects;
using plughost::patch::MixNode;
using plughost::patch::PatchEvent;

TEST(EffectsAllocation, TheMixWithItsEffectsAllocatesNothingWhileItRuns) {
    constexpr int32_t kVoices = 4;
    std::vector<float> sound(kBlock, 0.25f), ones(kBlock, 1.0f);
    size_t blocks = 0;
    MixNode mix(
        kVoices, int32_t(kBlock), [&blocks](std::span<const float>) { ++blocks; }, 1.0f,
        std::make_unique<SendEffects>(ReverbSettings{1.0, 0.5, 1.0, 1.0},
                                      ChorusSettings{99, 100.0, 20.0, 10.0}, kRate,
                                      int32_t(kBlock)));
    const auto runBlocks = [&](uint64_t first, uint64_t count) {
        for (uint64_t b = first; b < first + count; ++b) {
            for (int32_t v = 0; v < kVoices; ++v) {
                // Sends that change every block, at a time inside it.
                PatchEvent e;
                e.time = b * kBlock + uint64_t(v) * 7;
                e.value = double((b + uint64_t(v)) % 3) / 2.0;
                mix.receive(MixNode::input(v, MixNode::PIN_REVERB_SEND), e);
                mix.receive(MixNode::input(v, MixNode::PIN_CHORUS_SEND), e);
                if (b % 50 < 40) { // and voices that stop, so the effects rest and wake
                    mix.receiveAudio(MixNode::input(v, MixNode::PIN_LEFT), sound);
                    mix.receiveAudio(MixNode::input(v, MixNode::PIN_RIGHT), sound);
                    mix.receiveAudio(MixNode::input(v, MixNode::PIN_LEVEL), ones);
                    mix.receiveAudio(MixNode::input(v, MixNode::PIN_ENVELOPE), ones);
                }
            }
            mix.process(b * kBlock, int32_t(kBlock));
        }
    };
    runBlocks(0, 2);
    const long before = testsupport::allocationsSoFar();
    runBlocks(2, 400);
    EXPECT_EQ(testsupport::allocationsSoFar() - before, 0);
    EXPECT_EQ(blocks, 402u);
    EXPECT_TRUE(mix.effects()->running(SendEffects::REVERB));
}

TEST(EffectsAllocation, TheCounterSeesAnAllocation) {
    // Making an effect allocates its lines: if the count does not move, the replacement is not
    // in place and the test above would prove nothing.
    const long before = testsupport::allocationsSoFar();
    const plughost::effects::Reverb reverb(ReverbSettings{}, kRate);
    EXPECT_GT(testsupport::allocationsSoFar(), before);
    EXPECT_GT(reverb.tailFrames(), 0u);
}

} // namespace
