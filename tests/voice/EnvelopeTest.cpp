// The one envelope of the voice: each stage lands at its time and falls along its curve, at audio
// rate (the volume envelope) and at control rate (the modulation envelope); a stretch rendered in
// pieces is the stretch rendered whole; a voice taken over rises from where it is.
#include "host/voice/Envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using plughost::voice::Envelope;
using plughost::voice::EnvelopeShape;
using plughost::voice::Fall;
using plughost::voice::ModulationEnvelope;
using plughost::voice::VolumeEnvelope;

constexpr double kRate = 1000.0; // one sample a millisecond

// Delay 3, attack 4, hold 2 samples, decay 96 dB per 40 samples down to 20 dB, release 96 dB
// per 80 samples.
VolumeEnvelope decibelEnvelope() {
    VolumeEnvelope e;
    e.delay = 0.003;
    e.attack = 0.004;
    e.hold = 0.002;
    e.decay = 0.040;
    e.sustainDb = 20.0;
    e.release = 0.080;
    return e;
}

std::vector<float> render(Envelope& envelope, int32_t frames, float gain = 1.0f,
                          float floor = 1.5848932e-5f, int32_t* ended = nullptr) {
    std::vector<float> out(size_t(frames), -1.0f);
    const int32_t at = envelope.render(out.data(), 0, frames, gain, floor);
    if (ended != nullptr) {
        *ended = at;
    }
    return out;
}

TEST(Envelope, VolumeStagesLandAtTheirTimesAndFallInDecibels) {
    Envelope envelope;
    envelope.start(EnvelopeShape::volume(decibelEnvelope(), kRate));
    const std::vector<float> out = render(envelope, 200, 0.5f);
    for (int k : {0, 1, 2}) {
        EXPECT_EQ(out[size_t(k)], 0.0f) << k; // delay
    }
    EXPECT_FLOAT_EQ(out[3], 0.125f); // attack: a quarter of full level, times the gain
    EXPECT_FLOAT_EQ(out[6], 0.5f);   // full level
    EXPECT_FLOAT_EQ(out[7], 0.5f);   // hold
    EXPECT_FLOAT_EQ(out[8], 0.5f);
    const double perSample = std::pow(10.0, -96.0 / 20.0 / 40.0);
    for (int n : {1, 2, 5, 8}) {
        EXPECT_NEAR(out[size_t(8 + n)], 0.5 * std::pow(perSample, n), 1e-6) << n; // decay
    }
    // 20 dB down after 20 * 40 / 96 samples, and there it stays.
    EXPECT_FLOAT_EQ(out[17], 0.05f);
    EXPECT_FLOAT_EQ(out[199], 0.05f);
    EXPECT_EQ(envelope.stage(), Envelope::Stage::Sustain);

    envelope.release();
    int32_t ended = -1;
    const std::vector<float> tail = render(envelope, 200, 0.5f, 1.5848932e-5f, &ended);
    const double releaseStep = std::pow(10.0, -96.0 / 20.0 / 80.0);
    EXPECT_NEAR(tail[10], 0.05 * std::pow(releaseStep, 11), 1e-7);
    // 76 dB more to the floor: 76 / 96 of 80 samples.
    EXPECT_NEAR(ended, 64, 1);
    EXPECT_EQ(tail[size_t(ended)], 0.0f);
    EXPECT_EQ(tail[199], 0.0f);
    EXPECT_TRUE(envelope.idle());
}

TEST(Envelope, AStretchRenderedInPiecesFollowsTheStretchRenderedWhole) {
    // The stages carry on across stretches of any length; the decibel falls of long stretches
    // go eight samples at a time, so the pieces agree to float rounding, not to the bit.
    const EnvelopeShape shape = EnvelopeShape::volume(decibelEnvelope(), kRate);
    const auto play = [&shape](int piece) {
        Envelope envelope;
        envelope.start(shape);
        std::vector<float> out(300, -1.0f);
        for (int from = 0; from < 300;) {
            const int to = std::min({300, from + piece, from < 150 ? 150 : 300});
            envelope.render(out.data(), from, to, 0.7f, 1e-4f);
            if (to == 150) {
                envelope.release();
            }
            from = to;
        }
        return out;
    };
    const std::vector<float> whole = play(300);
    for (const int piece : {1, 3, 7, 8, 13, 64}) {
        const std::vector<float> out = play(piece);
        for (size_t k = 0; k < whole.size(); ++k) {
            EXPECT_NEAR(out[k], whole[k], 1e-6f * whole[k]) << piece << " " << k;
        }
    }
}

TEST(Envelope, LinearReleaseEndsAtZeroAndIgnoresTheFloor) {
    VolumeEnvelope e;
    e.attack = 0.004;
    e.release = 0.010;
    e.releaseFall = Fall::Linear;
    Envelope envelope;
    envelope.start(EnvelopeShape::volume(e, kRate));
    // A gain so low that the floor lies above full level: a decibel envelope would end at once.
    const std::vector<float> held = render(envelope, 20, 1.0f, 2.0f);
    EXPECT_EQ(held[19], 1.0f);
    envelope.release();
    int32_t ended = -1;
    const std::vector<float> out = render(envelope, 20, 1.0f, 2.0f, &ended);
    EXPECT_FLOAT_EQ(out[4], 0.5f);
    EXPECT_EQ(ended, 10);
    EXPECT_EQ(out[9], 0.0f);

    // The same floor ends a decibel envelope in its sustain.
    Envelope decibels;
    decibels.start(EnvelopeShape::volume(decibelEnvelope(), kRate));
    int32_t at = -1;
    render(decibels, 200, 1.0f, 0.2f, &at);
    EXPECT_GT(at, 9);
    EXPECT_TRUE(decibels.idle());
}

TEST(Envelope, AVoiceTakenOverRisesFromWhereItIsWithoutItsDelay) {
    Envelope envelope;
    const EnvelopeShape shape = EnvelopeShape::volume(decibelEnvelope(), kRate);
    envelope.start(shape);
    render(envelope, 5); // delay, then two attack samples: at 0.5
    envelope.release();
    envelope.start(shape);
    const std::vector<float> out = render(envelope, 4);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    // From silence the delay comes back.
    envelope.silence();
    envelope.start(shape);
    EXPECT_EQ(render(envelope, 4)[2], 0.0f);
}

TEST(Envelope, ModulationEnvelopeMovesLinearlyAtControlRate) {
    ModulationEnvelope e;
    e.delay = 0.010;
    e.attack = 0.020;
    e.hold = 0.010;
    e.decay = 0.040;
    e.sustain = 0.5;
    e.release = 0.100;
    struct Step {
        int32_t samples;
        double level;
        Envelope::Stage stage;
    };
    Envelope envelope;
    envelope.start(EnvelopeShape::modulation(e, kRate));
    for (const Step s :
         {Step{10, 0.0, Envelope::Stage::Attack}, Step{10, 0.5, Envelope::Stage::Attack},
          Step{15, 1.0, Envelope::Stage::Hold}, Step{15, 0.75, Envelope::Stage::Decay},
          Step{32, 0.5, Envelope::Stage::Sustain}, Step{64, 0.5, Envelope::Stage::Sustain}}) {
        envelope.advance(s.samples);
        EXPECT_NEAR(envelope.level(), s.level, 1e-12) << s.samples;
        EXPECT_EQ(envelope.stage(), s.stage) << s.samples;
    }
    envelope.release();
    envelope.advance(30);
    EXPECT_NEAR(envelope.level(), 0.2, 1e-12); // the whole scale per 100 samples
    envelope.advance(30);
    EXPECT_TRUE(envelope.idle());
    EXPECT_EQ(envelope.level(), 0.0);
}

TEST(Envelope, DecibelFallsAtControlRateFollowTheirFactor) {
    EnvelopeShape shape;
    shape.decayFall = Fall::Decibels;
    shape.decayStep = 0.99;
    shape.sustain = 0.5;
    shape.releaseFall = Fall::Decibels;
    shape.releaseStep = 0.9;
    Envelope envelope;
    envelope.start(shape); // attack in one sample, no hold
    envelope.advance(1);
    EXPECT_EQ(envelope.level(), 1.0);
    envelope.advance(32);
    EXPECT_NEAR(envelope.level(), std::pow(0.99, 32.0), 1e-12);
    envelope.advance(64); // 0.99^96 is below 0.5: held at the sustain
    EXPECT_EQ(envelope.level(), 0.5);
    EXPECT_EQ(envelope.stage(), Envelope::Stage::Sustain);
    envelope.release();
    envelope.advance(10);
    EXPECT_NEAR(envelope.level(), 0.5 * std::pow(0.9, 10.0), 1e-12);
    envelope.advance(100); // below 96 dB down: silent, idle
    EXPECT_EQ(envelope.level(), 0.0);
    EXPECT_TRUE(envelope.idle());
}

} // namespace
