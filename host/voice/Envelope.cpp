/*
 * Turns envelope times into per-sample steps (EnvelopeShape) and runs a stage machine: Delay,
 * Attack, Hold, Decay, Sustain, Release, Idle. render writes level times gain per sample, while
 * advanceStage moves the level forward by a count of samples without output. Decay and release
 * fall either linearly or by a constant factor per sample. For factor falls, start or
 * releaseWithin stores the first eight powers of the factor, which render uses to write eight
 * samples at a time. The level carries over between calls in level_, and start loads the shape and
 * powers that render's factor falls read.
 */
#include "host/voice/Envelope.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

namespace {

// Negative times count as 0. For example, 0.01 s at 48000 Hz is 480 samples.
int64_t samplesOf(double seconds, double rate) {
    return static_cast<int64_t>(std::llround(std::max(0.0, seconds) * rate));
}

// The whole scale over `seconds`, per sample.
double linearStep(double seconds, double rate) {
    // At least one sample, so a zero time gives a step of 1.0: an instant attack reaches full
    // scale on its first sample.
    return 1.0 / std::max(1.0, seconds * rate);
}

// 96 dB over `seconds`, as a factor per sample.
float decibelFactor(double seconds, double rate) {
    const double n = std::max(1.0, seconds * rate);
    // With 1 s at 48000 Hz, each sample multiplies by 10^(-4.8 / 48000), and 48000 samples later
    // the level is 96 dB down.
    return static_cast<float>(std::pow(10.0, -96.0 / 20.0 / n));
}

double volumeStep(Fall fall, double seconds, double rate) {
    // The linear step is rounded to float as well, so both kinds of fall carry the same precision
    // that render uses.
    return fall == Fall::Decibels ? decibelFactor(seconds, rate)
                                  : static_cast<float>(linearStep(seconds, rate));
}

// factor^1 .. factor^8.
void powersOf(float factor, std::array<float, 8>& powers) {
    // Multiplying in double keeps float rounding from piling up in the eighth power.
    double p = 1.0;
    for (float& power : powers) {
        p *= factor;
        power = static_cast<float>(p);
    }
}

// A fall by a constant factor per sample, eight samples at a time from the powers of the factor
// (so no sample waits on the one before), for as long as a whole group stays above `above`;
// the per-sample loop takes the rest.
void fallInGroups(const std::array<float, 8>& powers, float above, float gain, float* out,
                  int32_t& k, int32_t to, float& level) {
    // Testing the group's last sample is enough, because the fall only goes down. The group
    // therefore stops before crossing sustain or the floor, and the crossing itself is left to the
    // per-sample loop.
    while (to - k >= 8 && level * powers[7] > above) {
        const float scaled = level * gain;
        for (size_t j = 0; j < 8; ++j) {
            out[k + static_cast<int32_t>(j)] = scaled * powers[j];
        }
        level *= powers[7];
        k += 8;
    }
}

// A level 96 dB down: where a decibel release ends at control rate.
constexpr double kSilent = 1.5848932e-5;

} // namespace

EnvelopeShape EnvelopeShape::volume(const VolumeEnvelope& e, double rate) {
    EnvelopeShape s;
    s.delay = samplesOf(e.delay, rate);
    s.attackStep = static_cast<float>(linearStep(e.attack, rate));
    s.hold = samplesOf(e.hold, rate);
    s.decayFall = e.decayFall;
    s.decayStep = volumeStep(e.decayFall, e.decay, rate);
    // 6 dB gives 10^(-0.3), about 0.501; a negative value is treated as 0 dB, a sustain of 1.0.
    s.sustain = static_cast<float>(std::pow(10.0, -std::max(0.0, e.sustainDb) / 20.0));
    s.releaseFall = e.releaseFall;
    s.releaseStep = volumeStep(e.releaseFall, e.release, rate);
    return s;
}

EnvelopeShape EnvelopeShape::modulation(const ModulationEnvelope& e, double rate) {
    EnvelopeShape s;
    s.delay = samplesOf(e.delay, rate);
    s.attackStep = linearStep(e.attack, rate);
    s.hold = samplesOf(e.hold, rate);
    s.decayFall = Fall::Linear;
    s.decayStep = linearStep(e.decay, rate);
    s.sustain = e.sustain;
    s.releaseFall = Fall::Linear;
    s.releaseStep = linearStep(e.release, rate);
    return s;
}

void Envelope::start(const EnvelopeShape& shape) {
    shape_ = shape;
    // A start while the level is above 0 skips the delay and attacks from where the level stands.
    stageLeft_ = level_ > 0.0 ? 0 : shape.delay;
    stage_ = stageLeft_ > 0 ? Stage::Delay : Stage::Attack;
    if (shape.decayFall == Fall::Decibels) {
        powersOf(static_cast<float>(shape.decayStep), decayPowers_);
    }
    if (shape.releaseFall == Fall::Decibels) {
        powersOf(static_cast<float>(shape.releaseStep), releasePowers_);
    }
}

void Envelope::silence() {
    stage_ = Stage::Idle;
    level_ = 0.0;
}

void Envelope::release() {
    if (stage_ != Stage::Idle) {
        stage_ = Stage::Release;
    }
}

void Envelope::releaseWithin(double samples) {
    if (stage_ == Stage::Idle) {
        return;
    }
    shape_.releaseFall = Fall::Decibels;
    // 96 dB over the samples: 10^(-96 / 20) to the power 1 / samples.
    shape_.releaseStep = static_cast<float>(std::pow(10.0, -96.0 / 20.0 / std::max(samples, 1.0)));
    powersOf(static_cast<float>(shape_.releaseStep), releasePowers_);
    stage_ = Stage::Release;
}

// The stages are tested in order on one Run, so a stretch can cross several stages in a single
// call. The return value is the index where the release reached 0, or -1.
int32_t Envelope::render(float* out, int32_t from, int32_t to, float gain, float floor) {
    Run r{out, from, to, static_cast<float>(level_), gain, floor};
    if (stage_ == Stage::Delay) {
        renderDelay(r);
    }
    if (stage_ == Stage::Attack) {
        renderAttack(r);
    }
    if (stage_ == Stage::Hold) {
        renderHold(r);
    }
    if (stage_ == Stage::Decay) {
        renderDecay(r);
    }
    if (stage_ == Stage::Sustain) {
        renderSustain(r);
    }
    int32_t ended = -1;
    if (stage_ == Stage::Release && renderRelease(r)) {
        ended = r.k;
    }
    // After Sustain, r.k equals to and this writes nothing. It fills only when the envelope went
    // idle inside the stretch.
    std::fill(out + r.k, out + to, 0.0f); // idle for the rest of the stretch
    level_ = r.level;
    return ended;
}

void Envelope::renderDelay(Run& r) {
    float* const out = r.out;
    int32_t k = r.k;
    for (; k < r.to && stageLeft_ > 0; ++k, --stageLeft_) {
        out[k] = 0.0f;
    }
    r.k = k;
    if (stageLeft_ == 0) {
        stage_ = Stage::Attack;
    }
}

// Each stage works on local copies of the run (the stores through out cannot change them) and
// hands them back.
void Envelope::renderAttack(Run& r) {
    const auto step = static_cast<float>(shape_.attackStep);
    float* const out = r.out;
    const float gain = r.gain;
    float level = r.level;
    int32_t k = r.k;
    // Starting from the current level, a restart at 0.4 reaches 1 in fewer samples than one from
    // 0.
    for (; k < r.to && level < 1.0f; ++k) {
        level = std::min(1.0f, level + step);
        out[k] = level * gain;
    }
    r.k = k;
    r.level = level;
    if (level >= 1.0f) {
        stage_ = Stage::Hold;
        // With a hold of 0, renderHold runs no samples and moves straight on to Decay in the same
        // call.
        stageLeft_ = shape_.hold;
    }
}

void Envelope::renderHold(Run& r) {
    float* const out = r.out;
    const float value = r.level * r.gain;
    int32_t k = r.k;
    for (; k < r.to && stageLeft_ > 0; ++k, --stageLeft_) {
        out[k] = value;
    }
    r.k = k;
    if (stageLeft_ == 0) {
        stage_ = Stage::Decay;
    }
}

void Envelope::renderDecay(Run& r) {
    const auto sustain = static_cast<float>(shape_.sustain);
    const auto step = static_cast<float>(shape_.decayStep);
    float* const out = r.out;
    const float gain = r.gain;
    const int32_t to = r.to;
    float level = r.level;
    int32_t k = r.k;
    if (shape_.decayFall == Fall::Decibels) {
        fallInGroups(decayPowers_, sustain, gain, out, k, to, level);
        for (; k < to && level > sustain; ++k) {
            level = std::max(sustain, level * step);
            out[k] = level * gain;
        }
    } else {
        for (; k < to && level > sustain; ++k) {
            level = std::max(sustain, level - step);
            out[k] = level * gain;
        }
    }
    r.k = k;
    r.level = level;
    // A sustain of 1.0 (0 dB) takes the envelope to Sustain with no decay samples at all.
    if (level <= sustain) {
        stage_ = Stage::Sustain;
    }
}

void Envelope::renderSustain(Run& r) {
    // Here the level is zeroed and the stage set to Release. renderRelease then runs no samples
    // and returns true, so render reports the end at r.k and zero-fills the rest.
    if (shape_.releaseFall == Fall::Decibels && r.level <= r.floor) {
        // Sustained below the floor: the envelope is silent for good and ends here.
        r.level = 0.0f;
        stage_ = Stage::Release;
        return;
    }
    // Sustain lasts until release or releaseWithin changes the stage.
    std::fill(r.out + r.k, r.out + r.to, r.level * r.gain);
    r.k = r.to;
}

bool Envelope::renderRelease(Run& r) {
    const auto step = static_cast<float>(shape_.releaseStep);
    float* const out = r.out;
    const float gain = r.gain, floor = r.floor;
    const int32_t to = r.to;
    float level = r.level;
    int32_t k = r.k;
    if (shape_.releaseFall == Fall::Decibels) {
        fallInGroups(releasePowers_, floor, gain, out, k, to, level);
        for (; k < to && level > 0.0f; ++k) {
            // Once a step would fall below the floor, the level snaps to 0, so a factor fall ends
            // instead of shrinking forever.
            level = level * step > floor ? level * step : 0.0f;
            out[k] = level * gain;
        }
    } else {
        for (; k < to && level > 0.0f; ++k) {
            level = std::max(0.0f, level - step);
            out[k] = level * gain;
        }
    }
    r.k = k;
    r.level = level;
    if (level > 0.0f) {
        return false;
    }
    stage_ = Stage::Idle;
    return true;
}

// Returns the samples this stage did not use, so a further call can spend them in the next stage.
// Sustain and Idle use all of them.
double Envelope::advanceStage(double left) {
    switch (stage_) {
    case Stage::Delay:
    case Stage::Hold: {
        const double taken = std::min<double>(left, static_cast<double>(stageLeft_));
        stageLeft_ -= static_cast<int64_t>(taken);
        if (stageLeft_ <= 0) {
            stage_ = stage_ == Stage::Delay ? Stage::Attack : Stage::Decay;
        }
        return left - taken;
    }
    case Stage::Attack: {
        const double perSample = shape_.attackStep;
        // The ceiling counts a final partial step as a whole sample, as render does: from 0 with a
        // step of 0.3, it takes 4 samples.
        const double taken = std::min(left, std::ceil((1.0 - level_) / perSample));
        level_ = std::min(1.0, level_ + taken * perSample);
        if (level_ >= 1.0) {
            stage_ = Stage::Hold;
            stageLeft_ = shape_.hold;
        }
        return left - taken;
    }
    case Stage::Decay:
        return advanceDecay(left);
    case Stage::Release:
        advanceRelease(left);
        return 0.0;
    case Stage::Sustain:
    case Stage::Idle:
        return 0.0;
    }
    return 0.0;
}

double Envelope::power(double factor, double samples) {
    // Only the last factor and count are kept, so repeated advances by the same count share one
    // pow.
    if (factor != powerFactor_ || samples != powerSamples_) {
        powerFactor_ = factor;
        powerSamples_ = samples;
        power_ = std::pow(factor, samples);
    }
    return power_;
}

double Envelope::advanceDecay(double left) {
    if (shape_.decayFall == Fall::Decibels) {
        // A factor decay spends all of `left` even when it reaches sustain early; the level is
        // clamped there.
        level_ = std::max(shape_.sustain, level_ * power(shape_.decayStep, left));
        left = 0.0;
    } else {
        const double perSample = shape_.decayStep;
        const double taken =
            std::min(left, std::ceil(std::max(0.0, level_ - shape_.sustain) / perSample));
        level_ = std::max(shape_.sustain, level_ - taken * perSample);
        left -= taken;
    }
    if (level_ <= shape_.sustain) {
        stage_ = Stage::Sustain;
    }
    return left;
}

void Envelope::advanceRelease(double samples) {
    if (shape_.releaseFall == Fall::Decibels) {
        level_ *= power(shape_.releaseStep, samples);
        // A fixed 96 dB threshold ends the release here, since there is no per-call floor as
        // render has.
        level_ = level_ > kSilent ? level_ : 0.0;
    } else {
        level_ = std::max(0.0, level_ - samples * shape_.releaseStep);
    }
    if (level_ <= 0.0) {
        stage_ = Stage::Idle;
    }
}

} // namespace plughost::voice
