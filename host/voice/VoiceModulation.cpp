/*
 * Runs one voice's modulation envelope and its two triangle LFOs at control rate. start loads the
 * envelope times, depths and LFO rates from the note's voicing and resets every source. Each step
 * reports the values at the current sample and then advances the sources, so a caller gets the
 * values for the period it is about to render. release sends the envelope into its release unless
 * it has finished, and the envelope's level drives both pitch and cutoff.
 */
#include "host/voice/VoiceModulation.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

namespace {

// 10^(dB / 20) = 2^(dB x log2(10) / 20).
constexpr double kLog2TenOver20 = 0.16609640474436813;

// Negative times count as zero, and the product rounds to the nearest sample: 0.01 s at 44100 Hz
// gives 441.
int64_t samplesOf(double seconds, double rate) {
    return static_cast<int64_t>(std::llround(std::max(0.0, seconds) * rate));
}

} // namespace

double VoiceModulation::Triangle::value() const {
    // While its delay lasts the LFO holds at 0, so the voice starts unmodulated.
    if (delayLeft > 0) {
        return 0.0;
    }
    // Phase 0 to 0.25 rises 0 to 1, 0.25 to 0.75 falls 1 to -1, and 0.75 to 1 rises -1 to 0. For
    // example, phase 0.8 gives -0.8.
    if (phase < 0.25) {
        return 4.0 * phase;
    }
    return phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
}

void VoiceModulation::Triangle::advance(int32_t samples) {
    // The delay uses up the step first, and only the samples left over move the phase: with 10
    // delay samples left and a step of 32, the phase moves by 22 increments.
    const int64_t waiting = std::min<int64_t>(delayLeft, samples);
    delayLeft -= waiting;
    phase += increment * static_cast<double>(samples - waiting);
    // Keeps the phase in [0, 1) however large the step.
    phase -= std::floor(phase);
}

void VoiceModulation::start(const NoteVoicing& voicing, double sampleRate) {
    rate_ = sampleRate;
    envelope_ = voicing.modulationEnvelope;
    toPitch_ = voicing.modulationEnvelopeToPitch;
    toCutoff_ = voicing.modulationEnvelopeToCutoff;
    level_ = 0.0;
    stageLeft_ = samplesOf(envelope_.delay, rate_);
    stage_ = Stage::Delay;
    // The increment is cycles per sample: 5 Hz at 44100 Hz is about 0.000113.
    vibrato_ =
        Triangle{samplesOf(voicing.vibrato.delay, rate_), 0.0, voicing.vibrato.frequency / rate_};
    vibratoToPitch_ = voicing.vibratoToPitch;
    lfo_ = Triangle{samplesOf(voicing.modulationLfo.delay, rate_), 0.0,
                    voicing.modulationLfo.frequency / rate_};
    lfoToPitch_ = voicing.modulationLfoToPitch;
    lfoToCutoff_ = voicing.modulationLfoToCutoff;
    lfoToVolumeDb_ = voicing.modulationLfoToVolumeDb;
}

void VoiceModulation::release() {
    // A finished envelope stays Done, so a late release cannot restart it.
    if (stage_ != Stage::Done) {
        stage_ = Stage::Release;
    }
}

bool VoiceModulation::modulatesPitch(double vibratoExtraCents) const {
    // The channel's extra depth adds to the zone's, so a wheel depth that cancels the zone's
    // counts as no vibrato.
    return toPitch_ != 0.0 || lfoToPitch_ != 0.0 || vibratoToPitch_ + vibratoExtraCents != 0.0;
}

VoiceModulation::Values VoiceModulation::step(int32_t samples, double vibratoExtraCents) {
    Values v;
    const double vibrato = vibrato_.value();
    const double lfo = lfo_.value();
    v.pitchCents =
        level_ * toPitch_ + vibrato * (vibratoToPitch_ + vibratoExtraCents) + lfo * lfoToPitch_;
    v.cutoffCents = level_ * toCutoff_ + lfo * lfoToCutoff_;
    // A depth of 0 skips exp2 and gives exactly 1. Otherwise the LFO's -1..1 scales the dB: 6 dB
    // at its peak gives about 1.995.
    v.volumeGain = lfoToVolumeDb_ != 0.0
                       ? static_cast<float>(std::exp2(lfo * lfoToVolumeDb_ * kLog2TenOver20))
                       : 1.0f;
    vibrato_.advance(samples);
    lfo_.advance(samples);
    advanceEnvelope(samples);
    return v;
}

void VoiceModulation::advanceEnvelope(int32_t samples) {
    // Each stage takes what it needs of the step; the rest goes to the next.
    double left = samples;
    while (left > 0.0) {
        switch (stage_) {
        case Stage::Delay:
        case Stage::Hold: {
            const double taken = std::min<double>(left, static_cast<double>(stageLeft_));
            stageLeft_ -= static_cast<int64_t>(taken);
            left -= taken;
            if (stageLeft_ <= 0) {
                if (stage_ == Stage::Delay) {
                    stage_ = Stage::Attack;
                } else {
                    stage_ = Stage::Decay;
                }
            }
            break;
        }
        case Stage::Attack: {
            // The attack rises linearly over attack × rate samples, at least one. The sample count
            // is rounded up so the level reaches 1: a 0.01 s attack at 44100 Hz needs 441 samples.
            const double perSample = 1.0 / std::max(1.0, envelope_.attack * rate_);
            const double taken = std::min(left, std::ceil((1.0 - level_) / perSample));
            level_ = std::min(1.0, level_ + taken * perSample);
            left -= taken;
            if (level_ >= 1.0) {
                stage_ = Stage::Hold;
                stageLeft_ = samplesOf(envelope_.hold, rate_);
            }
            break;
        }
        case Stage::Decay: {
            const double perSample = 1.0 / std::max(1.0, envelope_.decay * rate_);
            // The decay falls linearly toward the sustain level. A level already at or below
            // sustain takes no samples and moves straight to Sustain.
            const double taken =
                std::min(left, std::ceil(std::max(0.0, level_ - envelope_.sustain) / perSample));
            level_ = std::max(envelope_.sustain, level_ - taken * perSample);
            left -= taken;
            if (level_ <= envelope_.sustain) {
                stage_ = Stage::Sustain;
            }
            break;
        }
        case Stage::Release: {
            const double perSample = 1.0 / std::max(1.0, envelope_.release * rate_);
            // The release takes the whole remainder of the step and ends at level 0.
            level_ = std::max(0.0, level_ - left * perSample);
            left = 0.0;
            if (level_ <= 0.0) {
                stage_ = Stage::Done;
            }
            break;
        }
        // Sustain holds the level until release() is called.
        case Stage::Sustain:
        case Stage::Done:
            left = 0.0;
            break;
        }
    }
}

} // namespace plughost::voice
