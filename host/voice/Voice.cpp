#include "host/voice/Voice.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

namespace {

// 10^(dB / 20) = 2^(dB x log2(10) / 20).
constexpr double kLog2TenOver20 = 0.16609640474436813;

float decibelsToGain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// The gains the player gives a mono layer at a pan of -500 (left) .. 500 (right).
double leftGainAt(double pan) {
    return std::sqrt(std::max(0.5 - pan * 0.001, 0.0));
}
double rightGainAt(double pan) {
    return std::sqrt(std::max(0.5 + pan * 0.001, 0.0));
}

} // namespace

Voice::Pan Voice::panFactors(double shift) const {
    Pan pan;
    double leftBefore = 0.0, rightBefore = 0.0, leftAfter = 0.0, rightAfter = 0.0;
    for (const double layer : monoPans) {
        const double moved = std::clamp(layer + shift, -500.0, 500.0);
        leftBefore += leftGainAt(layer);
        rightBefore += rightGainAt(layer);
        leftAfter += leftGainAt(moved);
        rightAfter += rightGainAt(moved);
    }
    // A side the layers do not reach at all stays as it is.
    if (leftBefore > 0.0) {
        pan.left = leftAfter / leftBefore;
    }
    if (rightBefore > 0.0) {
        pan.right = rightAfter / rightBefore;
    }
    return pan;
}

void Voice::start(const NoteVoicing& voicing, double sampleRate, int32_t velocity,
                  float velocityGainOfChannel, double vibratoExtraCents) {
    volume.start(EnvelopeShape::volume(voicing.volume, sampleRate));
    velocityGain = velocityGainOfChannel * decibelsToGain(-voicing.attenuationDb);
    modulationEnvelope_.silence();
    modulationEnvelope_.start(EnvelopeShape::modulation(voicing.modulationEnvelope, sampleRate));
    toPitch_ = voicing.modulationEnvelopeToPitch;
    toCutoff_ = voicing.modulationEnvelopeToCutoff;
    vibrato_ = Lfo(voicing.vibrato, sampleRate);
    vibratoToPitch_ = voicing.vibratoToPitch;
    lfo_ = Lfo(voicing.modulationLfo, sampleRate);
    lfoToPitch_ = voicing.modulationLfoToPitch;
    lfoToCutoff_ = voicing.modulationLfoToCutoff;
    lfoToVolumeDb_ = voicing.modulationLfoToVolumeDb;
    controlLeft = 0;
    pitchStreams = modulatesPitch(vibratoExtraCents);
    // The default modulator of the note-on velocity: the cutoff falls by up to 2400 cents as
    // the velocity falls (negative, linear, unipolar).
    cutoffCents = voicing.cutoffCents - 2400.0 * (1.0 - velocity / 128.0);
    filtered = cutoffCents < kOpenCutoff || voicing.resonanceDb > 0.0 || modulatesCutoff();
    monoPans.clear();
    if (!voicing.stereoLayers) {
        monoPans = voicing.monoPans;
    }
}

void Voice::release() {
    gate = false;
    sustained = false;
    volume.release();
    modulationEnvelope_.release();
}

bool Voice::modulatesPitch(double vibratoExtraCents) const {
    return toPitch_ != 0.0 || lfoToPitch_ != 0.0 ||
           (vibrato_.moves() && vibratoToPitch_ + vibratoExtraCents != 0.0);
}

Voice::Modulation Voice::step(int32_t samples, double vibratoExtraCents) {
    Modulation m;
    const double level = modulationEnvelope_.level();
    const double vibrato = vibrato_.value();
    const double lfo = lfo_.value();
    m.pitchCents =
        level * toPitch_ + vibrato * (vibratoToPitch_ + vibratoExtraCents) + lfo * lfoToPitch_;
    m.cutoffCents = level * toCutoff_ + lfo * lfoToCutoff_;
    // The LFO only ever lowers the note's level: its gain is capped at 0 dB, so a note never
    // sounds above its zone's level however deep the modulation.
    m.volumeGain =
        lfoToVolumeDb_ != 0.0
            ? static_cast<float>(std::exp2(std::min(0.0, lfo * lfoToVolumeDb_) * kLog2TenOver20))
            : 1.0f;
    vibrato_.advance(samples);
    lfo_.advance(samples);
    modulationEnvelope_.advance(samples);
    return m;
}

} // namespace plughost::voice
