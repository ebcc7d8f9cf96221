// The mix with send effects, from inside: each voice's sends scale what it adds to the buses, a
// send changes at its time within the block, an effect no voice feeds adds nothing at all (the
// dry mix bit for bit, -0 included), and a bus that falls silent lets its effect rest after the
// effect's tail.
#include "host/effects/SendEffects.h"
#include "host/patch/MixNode.h"
#include "tests/effects/EffectsRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace effectstest;
using plughost::effects::ChorusSettings;
using plughost::effects::ReverbSettings;
using plughost::effects::SendEffects;
using plughost::patch::MixNode;
using plughost::patch::PatchEvent;

constexpr int32_t kFrames = 64;

PatchEvent value(uint64_t time, double v) {
    PatchEvent e;
    e.time = time;
    e.value = v;
    return e;
}

// One voice of constant sound into a mix with (or without) effects; returns every block mixed.
struct OneVoiceMix {
    std::vector<float> mixed;
    std::unique_ptr<MixNode> mix;
    std::vector<float> left = std::vector<float>(kFrames, 0.5f);
    std::vector<float> right = std::vector<float>(kFrames, -0.25f);
    std::vector<float> ones = std::vector<float>(kFrames, 1.0f);

    explicit OneVoiceMix(std::unique_ptr<SendEffects> effects) {
        mix = std::make_unique<MixNode>(
            1, kFrames,
            [this](std::span<const float> b) { mixed.insert(mixed.end(), b.begin(), b.end()); },
            1.0f, std::move(effects));
    }
    void block(uint64_t start, bool sounding = true) {
        if (sounding) {
            mix->receiveAudio(MixNode::input(0, MixNode::PIN_LEFT), left);
            mix->receiveAudio(MixNode::input(0, MixNode::PIN_RIGHT), right);
            mix->receiveAudio(MixNode::input(0, MixNode::PIN_LEVEL), ones);
            mix->receiveAudio(MixNode::input(0, MixNode::PIN_ENVELOPE), ones);
        }
        mix->process(start, kFrames);
    }
};

std::unique_ptr<SendEffects> effects(bool reverb, bool chorus) {
    return std::make_unique<SendEffects>(
        reverb ? std::optional<ReverbSettings>(ReverbSettings{}) : std::nullopt,
        chorus ? std::optional<ChorusSettings>(ChorusSettings{}) : std::nullopt, kRate, kFrames);
}

TEST(SendEffects, NoSendNoWetTheDryMixBitForBit) {
    // A voice at -0 too: adding a return of +0 would turn it into +0.
    OneVoiceMix dry(nullptr);
    OneVoiceMix wet(effects(true, true));
    for (OneVoiceMix* m : {&dry, &wet}) {
        m->left[3] = -0.0f;
        for (uint64_t b = 0; b < 20; ++b) {
            m->block(b * kFrames);
        }
    }
    ASSERT_EQ(dry.mixed.size(), wet.mixed.size());
    EXPECT_EQ(std::memcmp(dry.mixed.data(), wet.mixed.data(), dry.mixed.size() * sizeof(float)), 0);
    EXPECT_FALSE(wet.mix->effects()->running(SendEffects::REVERB));
    EXPECT_FALSE(wet.mix->effects()->running(SendEffects::CHORUS));
}

TEST(SendEffects, EachSendFeedsItsOwnBusFromItsTime) {
    struct Case {
        int32_t pin;
        SendEffects::Bus bus;
        SendEffects::Bus other;
    };
    for (const Case c :
         {Case{MixNode::PIN_REVERB_SEND, SendEffects::REVERB, SendEffects::CHORUS},
          Case{MixNode::PIN_CHORUS_SEND, SendEffects::CHORUS, SendEffects::REVERB}}) {
        OneVoiceMix dry(nullptr);
        OneVoiceMix wet(effects(true, true));
        // The send rises 40 frames into the second block.
        wet.mix->receive(MixNode::input(0, static_cast<MixNode::VoiceInput>(c.pin)),
                         value(kFrames + 40, 1.0));
        for (uint64_t b = 0; b < 40; ++b) {
            dry.block(b * kFrames);
            wet.block(b * kFrames);
            EXPECT_EQ(wet.mix->effects()->running(c.bus), b >= 1) << b;
            EXPECT_FALSE(wet.mix->effects()->running(c.other)) << b;
        }
        // Nothing but the dry sound up to the send's time (and for the effect's shortest delay
        // after it); then the return.
        for (size_t k = 0; k < 2 * size_t(kFrames + 40); ++k) {
            ASSERT_EQ(wet.mixed[k], dry.mixed[k]) << k;
        }
        double difference = 0.0;
        for (size_t k = 0; k < wet.mixed.size(); ++k) {
            difference += std::fabs(wet.mixed[k] - dry.mixed[k]);
        }
        EXPECT_GT(difference, 1.0) << c.pin;
    }
}

TEST(SendEffects, ABusLeftSilentRestsAfterItsEffectsTail) {
    OneVoiceMix wet(effects(false, true));
    wet.mix->receive(MixNode::input(0, MixNode::PIN_CHORUS_SEND), value(0, 0.5));
    wet.block(0);
    EXPECT_TRUE(wet.mix->effects()->running(SendEffects::CHORUS));
    // The voice stops: the chorus runs on for its longest delay, then rests and adds nothing.
    const size_t tail = plughost::effects::Chorus(ChorusSettings{}, kRate).tailFrames();
    const size_t quietBlocks = (tail + kFrames - 1) / kFrames;
    for (uint64_t b = 1; b <= quietBlocks; ++b) {
        wet.block(b * kFrames, false);
        EXPECT_TRUE(wet.mix->effects()->running(SendEffects::CHORUS)) << b;
    }
    wet.block((quietBlocks + 1) * kFrames, false);
    EXPECT_FALSE(wet.mix->effects()->running(SendEffects::CHORUS));
    // What it returned while it ran on was its echo of the one block; the last block is silent.
    const size_t lastBlock = wet.mixed.size() - 2 * kFrames;
    for (size_t k = lastBlock; k < wet.mixed.size(); ++k) {
        EXPECT_EQ(wet.mixed[k], 0.0f);
    }
}

TEST(SendEffects, ABusSampleThatIsNotFiniteIsSilenceToTheEffect) {
    OneVoiceMix wet(effects(true, false));
    wet.mix->receive(MixNode::input(0, MixNode::PIN_REVERB_SEND), value(0, 1.0));
    wet.left[5] = std::numeric_limits<float>::quiet_NaN();
    for (uint64_t b = 0; b < 50; ++b) {
        wet.block(b * kFrames);
    }
    for (const float s : wet.mixed) {
        ASSERT_TRUE(std::isfinite(s));
    }
    // The reverb still answers after the bad sample (its state was not poisoned).
    EXPECT_NE(wet.mixed[wet.mixed.size() - 2], 0.5f);
}

} // namespace
