// A voice made from its settings (NoteVoicing): when the filter is on, the attenuation's gain, the
// pan placements (mono zone, stereo pair, the player's outputs as they are) under the sine law,
// what the LFOs and the modulation envelope add at each control step, and the host's own
// voicing, which no message modulates.
#include "host/voice/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using plughost::voice::NoteVoicing;
using plughost::voice::Placement;
using plughost::voice::plainVoicing;
using plughost::voice::Voice;

constexpr double kRate = 1000.0;

TEST(Voice, TheFilterIsOnForAClosedCutoffAResonanceOrAModulatedCutoff) {
    struct Case {
        double cutoff;
        double resonance;
        double lfoToCutoff;
        bool filtered;
    };
    for (const Case c : {Case{13500, 0, 0, false}, Case{13499, 0, 0, true}, Case{16000, 3, 0, true},
                         Case{16000, 0, 100, true}, Case{9000, 0, 0, true}}) {
        NoteVoicing voicing;
        voicing.cutoffCents = c.cutoff;
        voicing.resonanceDb = c.resonance;
        voicing.modulationLfoToCutoff = c.lfoToCutoff;
        Voice voice;
        voice.start(voicing, kRate);
        EXPECT_DOUBLE_EQ(voice.cutoffCents, c.cutoff);
        EXPECT_EQ(voice.filtered, c.filtered) << c.cutoff << " " << c.resonance;
    }
}

TEST(Voice, TheAttenuationSetsTheGainAndApplyMovesItWhileTheEnvelopeGoesOn) {
    NoteVoicing voicing;
    voicing.attenuationDb = 20.0;
    voicing.volume.attack = 0.010;
    Voice voice;
    voice.start(voicing, kRate);
    EXPECT_FLOAT_EQ(voice.gain, 0.1f);
    float out[10];
    voice.volume.render(out, 0, 5, 1.0f, 0.0f);
    voicing.attenuationDb = 6.0;
    voice.apply(voicing);
    EXPECT_NEAR(voice.gain, std::pow(10.0, -6.0 / 20.0), 1e-6);
    voice.volume.render(out, 5, 10, 1.0f, 0.0f);
    EXPECT_NEAR(out[9], 1.0f, 1e-6f); // the attack went on: 10 samples to the top
}

TEST(Voice, PansFollowTheSineLawForMonoZonesAndStereoPairs) {
    const auto left = [](double pan) {
        return std::cos((pan + 500) / 1000 * std::numbers::pi / 2);
    };
    const auto right = [](double pan) {
        return std::sin((pan + 500) / 1000 * std::numbers::pi / 2);
    };
    const double centre = 0.70710677; // what the player gives each side of a mono zone at pan 0
    struct Case {
        Placement placement;
        double leftPan, rightPan;
        Voice::Pan expected;
    };
    for (const Case& c : {
             Case{Placement::AsPlayed, 300, 300, {1, 0, 0, 1}},
             Case{Placement::Mono, 0, 0, {left(0) / centre, 0, 0, right(0) / centre}},
             Case{Placement::Mono,
                  -343.75,
                  -343.75,
                  {left(-343.75) / centre, 0, 0, right(-343.75) / centre}},
             Case{Placement::Stereo, -500, 500, {1, left(500), right(-500), 1}},
             Case{Placement::Stereo, -500, 0, {1, left(0), right(-500), right(0)}},
         }) {
        NoteVoicing voicing;
        voicing.placement = c.placement;
        voicing.leftPan = c.leftPan;
        voicing.rightPan = c.rightPan;
        Voice voice;
        voice.start(voicing, kRate);
        const Voice::Pan pan = voice.pan();
        EXPECT_NEAR(pan.leftToLeft, c.expected.leftToLeft, 1e-7) << c.leftPan;
        EXPECT_NEAR(pan.rightToLeft, c.expected.rightToLeft, 1e-7) << c.leftPan;
        EXPECT_NEAR(pan.leftToRight, c.expected.leftToRight, 1e-7) << c.leftPan;
        EXPECT_NEAR(pan.rightToRight, c.expected.rightToRight, 1e-7) << c.leftPan;
    }
    // A mono zone at CC10 = 20's pan: 12.0 dB between the sides, as fluidsynth plays it.
    EXPECT_NEAR(20 * std::log10(left(-343.75) / right(-343.75)), 12.03, 0.01);
}

TEST(Voice, EachControlStepAddsTheLfosAndTheModulationEnvelope) {
    NoteVoicing voicing;
    voicing.vibrato = {0.0, 10.0}; // 100 samples a period
    voicing.vibratoToPitch = 50.0;
    voicing.modulationLfo = {0.0, 5.0}; // 200 samples a period
    voicing.modulationLfoToPitch = 10.0;
    voicing.modulationLfoToCutoff = -600.0;
    voicing.modulationLfoToVolumeDb = -6.0;
    voicing.modulationEnvelope.attack = 0.050; // 50 samples to the top, then held
    voicing.modulationEnvelopeToPitch = 100.0;
    voicing.modulationEnvelopeToCutoff = 1200.0;
    Voice voice;
    voice.start(voicing, kRate);
    EXPECT_TRUE(voice.pitchStreams);
    const Voice::Modulation first = voice.step(25);
    EXPECT_DOUBLE_EQ(first.pitchCents, 0.0); // everything starts at 0
    EXPECT_FLOAT_EQ(first.volumeGain, 1.0f);
    const Voice::Modulation second = voice.step(25);
    // Vibrato at its top (+1), the LFO half way up, the envelope at half.
    EXPECT_NEAR(second.pitchCents, 50.0 + 0.5 * 10.0 + 0.5 * 100.0, 1e-9);
    EXPECT_NEAR(second.cutoffCents, 0.5 * 1200.0 - 0.5 * 600.0, 1e-9);
    EXPECT_NEAR(second.volumeGain, std::pow(10.0, -3.0 / 20.0), 1e-6);
    // Released, the modulation envelope falls within a sample (release 0); the LFO goes on.
    voice.release();
    EXPECT_NEAR(voice.step(1).cutoffCents, 1200.0 - 600.0 * (2.0 - 4.0 * 0.25), 1e-9);
    EXPECT_NEAR(voice.step(1).cutoffCents, -600.0 * (2.0 - 4.0 * 0.255), 1e-9);
}

TEST(Voice, TheHostsOwnVoicingHasNoFilterNoModulationAndALinearRelease) {
    Voice voice;
    voice.start(plainVoicing(0.004, 0.010), kRate);
    EXPECT_FALSE(voice.filtered);
    EXPECT_FALSE(voice.pitchStreams);
    EXPECT_FALSE(voice.modulatesPitch());
    EXPECT_FALSE(voice.modulatesCutoff());
    EXPECT_EQ(voice.placement, Placement::AsPlayed);
    const Voice::Modulation m = voice.step(32);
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
