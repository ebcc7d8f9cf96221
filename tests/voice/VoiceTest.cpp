// A voice made from a NoteVoicing: the velocity's cutoff modulator and when the filter is on, the
// attenuation's gain, the pans kept for mono layers only, what the LFOs and the modulation
// envelope add at each control step, and the host's own voicing, which no message modulates.
#include "host/voice/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using plughost::voice::NoteVoicing;
using plughost::voice::plainVoicing;
using plughost::voice::Voice;

constexpr double kRate = 1000.0;

TEST(Voice, TheVelocityLowersTheCutoffAndDecidesTheFilter) {
    struct Case {
        double cutoff;
        double resonance;
        double lfoToCutoff;
        int velocity;
        double expectedCutoff;
        bool filtered;
    };
    for (const Case c :
         {Case{13500, 0, 0, 128 - 64, 12300, true}, Case{13500, 0, 0, 127, 13481.25, true},
          Case{16000, 0, 0, 127, 15981.25, false}, Case{16000, 3, 0, 127, 15981.25, true},
          Case{16000, 0, 100, 127, 15981.25, true}, Case{9000, 0, 0, 1, 6618.75, true}}) {
        NoteVoicing voicing;
        voicing.cutoffCents = c.cutoff;
        voicing.resonanceDb = c.resonance;
        voicing.modulationLfoToCutoff = c.lfoToCutoff;
        Voice voice;
        voice.start(voicing, kRate, c.velocity, 1.0f, 0.0);
        EXPECT_DOUBLE_EQ(voice.cutoffCents, c.expectedCutoff) << c.cutoff << " " << c.velocity;
        EXPECT_EQ(voice.filtered, c.filtered) << c.cutoff << " " << c.velocity;
    }
}

TEST(Voice, AttenuationScalesTheVelocityGainAndMonoPansStayWithoutStereoLayers) {
    NoteVoicing voicing;
    voicing.attenuationDb = 20.0;
    voicing.monoPans = {-250.0, 100.0};
    Voice voice;
    voice.start(voicing, kRate, 100, 0.5f, 0.0);
    EXPECT_FLOAT_EQ(voice.velocityGain, 0.05f);
    EXPECT_EQ(voice.monoPans, voicing.monoPans);
    voicing.stereoLayers = true;
    voice.start(voicing, kRate, 100, 0.5f, 0.0);
    EXPECT_TRUE(voice.monoPans.empty());
}

TEST(Voice, TheChannelsPanMovesMonoLayersAndLeavesUnreachedSidesAlone) {
    struct Case {
        std::vector<double> monoPans;
        double shift;
        double left, right;
    };
    for (const Case& c : {Case{{0.0}, -500.0, std::sqrt(2.0), 0.0},
                          Case{{0.0}, 250.0, std::sqrt(0.25 / 0.5), std::sqrt(0.75 / 0.5)},
                          Case{{-500.0}, 250.0, std::sqrt(0.75), 1.0}, // no right side before
                          Case{{}, -500.0, 1.0, 1.0}, Case{{-100.0, 100.0}, 0.0, 1.0, 1.0}}) {
        NoteVoicing voicing;
        voicing.monoPans = c.monoPans;
        Voice voice;
        voice.start(voicing, kRate, 100, 1.0f, 0.0);
        const Voice::Pan pan = voice.panFactors(c.shift);
        EXPECT_NEAR(pan.left, c.left, 1e-12) << c.shift;
        EXPECT_NEAR(pan.right, c.right, 1e-12) << c.shift;
    }
}

TEST(Voice, EachControlStepAddsTheLfosAndTheModulationEnvelope) {
    NoteVoicing voicing;
    voicing.vibrato = {0.0, 10.0}; // 100 samples a period
    voicing.vibratoToPitch = 30.0;
    voicing.modulationLfo = {0.0, 5.0}; // 200 samples a period
    voicing.modulationLfoToPitch = 10.0;
    voicing.modulationLfoToCutoff = -600.0;
    voicing.modulationLfoToVolumeDb = -6.0;
    voicing.modulationEnvelope.attack = 0.050; // 50 samples to the top, then held
    voicing.modulationEnvelopeToPitch = 100.0;
    voicing.modulationEnvelopeToCutoff = 1200.0;
    Voice voice;
    voice.start(voicing, kRate, 127, 1.0f, 20.0);
    EXPECT_TRUE(voice.pitchStreams);
    const Voice::Modulation first = voice.step(25, 20.0);
    EXPECT_DOUBLE_EQ(first.pitchCents, 0.0); // everything starts at 0
    EXPECT_FLOAT_EQ(first.volumeGain, 1.0f);
    const Voice::Modulation second = voice.step(25, 20.0);
    // Vibrato at its top (+1) with the wheel's 20 cents, the LFO half way up, the envelope at half.
    EXPECT_NEAR(second.pitchCents, 50.0 + 0.5 * 10.0 + 0.5 * 100.0, 1e-9);
    EXPECT_NEAR(second.cutoffCents, 0.5 * 1200.0 - 0.5 * 600.0, 1e-9);
    EXPECT_NEAR(second.volumeGain, std::pow(10.0, -3.0 / 20.0), 1e-6);
    // Released, the modulation envelope falls within a sample (release 0); the LFO goes on.
    voice.release();
    EXPECT_NEAR(voice.step(1, 20.0).cutoffCents, 1200.0 - 600.0 * (2.0 - 4.0 * 0.25), 1e-9);
    EXPECT_NEAR(voice.step(1, 20.0).cutoffCents, -600.0 * (2.0 - 4.0 * 0.255), 1e-9);
}

TEST(Voice, TheHostsOwnVoicingHasNoFilterNoModulationAndALinearRelease) {
    Voice voice;
    voice.start(plainVoicing(0.004, 0.010), kRate, 1, 1.0f, 50.0); // the wheel up, quietest note
    EXPECT_FALSE(voice.filtered);
    EXPECT_FALSE(voice.pitchStreams);
    EXPECT_FALSE(voice.modulatesPitch(50.0));
    EXPECT_FALSE(voice.modulatesCutoff());
    EXPECT_TRUE(voice.monoPans.empty());
    const Voice::Modulation m = voice.step(32, 50.0);
    EXPECT_EQ(m.pitchCents, 0.0);
    EXPECT_EQ(m.cutoffCents, 0.0);
    EXPECT_EQ(m.volumeGain, 1.0f);
    float out[20];
    voice.volume.render(out, 0, 10, 1.0f, 2.0f); // a floor above full level: not for this voice
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[9], 1.0f);
    voice.release();
    EXPECT_EQ(voice.volume.render(out, 10, 20, 1.0f, 2.0f), 20); // 10 samples down to 0
    EXPECT_FLOAT_EQ(out[14], 0.5f);
    EXPECT_TRUE(voice.idle());
}

} // namespace
