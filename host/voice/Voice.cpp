#include "host/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plughost::voice {

namespace {

// 10^(dB / 20) = 2^(dB x log2(10) / 20).
constexpr double kLog2TenOver20 = 0.16609640474436813;

// The gains of a zone at a pan of -500 (left) .. 500 (right): the sine law, each side at
// sqrt(1/2) in the middle.
double leftGainAt(double pan) {
    return std::cos((pan + 500.0) / 1000.0 * std::numbers::pi / 2.0);
}
double rightGainAt(double pan) {
    return std::sin((pan + 500.0) / 1000.0 * std::numbers::pi / 2.0);
}

// What the player gives each side of a mono zone it plays at pan 0: the square root of one half,
// in single precision as it computes it.
constexpr double kPlayerCentreGain = 0.70710677;

} // namespace

Voice::Pan Voice::pan() const {
    Pan p;
    switch (placement) {
    case Placement::AsPlayed:
        break;
    case Placement::Mono:
        p.leftToLeft = leftGainAt(leftPan) / kPlayerCentreGain;
        p.rightToRight = rightGainAt(leftPan) / kPlayerCentreGain;
        break;
    case Placement::Stereo:
        // The player's left output is the pair's left-hand half, its right output the other.
        p.leftToLeft = leftGainAt(leftPan);
        p.leftToRight = rightGainAt(leftPan);
        p.rightToLeft = leftGainAt(rightPan);
        p.rightToRight = rightGainAt(rightPan);
        break;
    }
    return p;
}

void Voice::start(const NoteVoicing& settings, double sampleRate) {
    volume.start(EnvelopeShape::volume(settings.volume, sampleRate));
    modulationEnvelope_.silence();
    modulationEnvelope_.start(EnvelopeShape::modulation(settings.modulationEnvelope, sampleRate));
    vibrato_ = Lfo(settings.vibrato, sampleRate);
    lfo_ = Lfo(settings.modulationLfo, sampleRate);
    controlLeft = 0;
    apply(settings);
    pitchStreams = modulatesPitch();
    filtered = cutoffCents < kOpenCutoff || settings.resonanceDb > 0.0 || modulatesCutoff();
}

void Voice::apply(const NoteVoicing& settings) {
    gain = static_cast<float>(std::exp2(-settings.attenuationDb * kLog2TenOver20));
    toPitch_ = settings.modulationEnvelopeToPitch;
    toCutoff_ = settings.modulationEnvelopeToCutoff;
    vibratoToPitch_ = settings.vibratoToPitch;
    lfoToPitch_ = settings.modulationLfoToPitch;
    lfoToCutoff_ = settings.modulationLfoToCutoff;
    lfoToVolumeDb_ = settings.modulationLfoToVolumeDb;
    cutoffCents = settings.cutoffCents;
    pitchCents = settings.pitchCents;
    placement = settings.placement;
    leftPan = settings.leftPan;
    rightPan = settings.rightPan;
}

void Voice::release() {
    gate = false;
    sustained = false;
    volume.release();
    modulationEnvelope_.release();
}

bool Voice::modulatesPitch() const {
    return toPitch_ != 0.0 || lfoToPitch_ != 0.0 || (vibrato_.moves() && vibratoToPitch_ != 0.0);
}

Voice::Modulation Voice::step(int32_t samples) {
    Modulation m;
    const double level = modulationEnvelope_.level();
    const double vibrato = vibrato_.value();
    const double lfo = lfo_.value();
    m.pitchCents = level * toPitch_ + vibrato * vibratoToPitch_ + lfo * lfoToPitch_;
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
