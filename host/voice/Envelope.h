// An envelope of six stages, the one type of both the volume envelope and the modulation
// envelope: a delay at 0, an attack rising linearly to 1, a hold at 1, a decay down to the sustain
// level, the sustain while the key is held, and from the key's release a release down to 0. How
// the decay and the release fall is data, a Fall per stage (NoteVoicing.h): linearly by a step
// per sample, or in decibels by a factor per sample.
//
// The voice runs its volume envelope at audio rate (render: every sample, in single precision,
// the decibel falls eight samples at a time from the powers of their factor) and its modulation
// envelope at control rate (advance: a period of samples at a time, in double precision).
#pragma once

#include "host/voice/NoteVoicing.h"

#include <array>
#include <cstdint>

namespace plughost::voice {

// The stages in samples and per-sample steps.
struct EnvelopeShape {
    int64_t delay = 0;       // samples
    double attackStep = 1.0; // the rise per sample
    int64_t hold = 0;        // samples
    Fall decayFall = Fall::Linear;
    double decayStep = 1.0; // Linear: the fall per sample; Decibels: the factor per sample
    double sustain = 1.0;   // the level
    Fall releaseFall = Fall::Linear;
    double releaseStep = 1.0;

    // The volume envelope: its steps rounded to single precision, as render uses them; a decibel
    // fall is 96 dB over the stage's time.
    static EnvelopeShape volume(const VolumeEnvelope& e, double sampleRate);
    // The modulation envelope: its levels on a 0..1 scale, a linear fall the whole scale over the
    // stage's time.
    static EnvelopeShape modulation(const ModulationEnvelope& e, double sampleRate);
};

class Envelope {
public:
    enum class Stage : uint8_t { Idle, Delay, Attack, Hold, Decay, Sustain, Release };

    // A new note. The envelope rises from the level where it is (a voice taken over while it
    // still sounds), and waits out the delay only from silence.
    void start(const EnvelopeShape& shape);
    // Back to silence, idle (before a start from the beginning).
    void silence();
    // The key is let go: the release starts, unless the envelope is idle.
    void release();
    // The release starts (unless the envelope is idle) and falls 96 dB over `samples`, whatever
    // the shape said: a voice cut short without a click.
    void releaseWithin(double samples);

    // Audio rate: the samples [from, to) of out, each the level times gain. A release that falls
    // in decibels ends at `floor` (the level counted as silence), and so does a sustain below it.
    // Returns the sample on which the envelope ended and fell idle, -1 when it did not; the samples
    // after it are 0.
    int32_t render(float* out, int32_t from, int32_t to, float gain, float floor);
    // Control rate: the envelope moves on by `samples`, each stage taking what it needs of them
    // (a sustain or an idle envelope stays where it is).
    void advance(int32_t samples) {
        for (double left = samples;
             left > 0.0 && stage_ != Stage::Sustain && stage_ != Stage::Idle;) {
            left = advanceStage(left);
        }
    }

    Stage stage() const { return stage_; }
    bool idle() const { return stage_ == Stage::Idle; }
    double level() const { return level_; }

private:
    // What render works on: the stretch, the level and the gains.
    struct Run {
        float* out;
        int32_t k;
        int32_t to;
        float level;
        float gain;
        float floor;
    };
    void renderDelay(Run& r);
    void renderAttack(Run& r);
    void renderHold(Run& r);
    void renderDecay(Run& r);
    void renderSustain(Run& r);
    bool renderRelease(Run& r);          // true when the envelope ended
    double advanceStage(double samples); // returns the samples left for the next stage
    double advanceDecay(double samples);
    void advanceRelease(double samples);
    // factor^samples, kept for the last pair asked for: at control rate the same factor is raised
    // to the same period again and again (the same bits as computing it each time).
    double power(double factor, double samples);

    EnvelopeShape shape_;
    Stage stage_ = Stage::Idle;
    int64_t stageLeft_ = 0;                // samples left in a delay or hold
    double level_ = 0.0;                   // holds a single-precision value at audio rate
    std::array<float, 8> decayPowers_{};   // a decibel decay's factor^1 .. ^8
    std::array<float, 8> releasePowers_{}; // a decibel release's factor^1 .. ^8
    double powerFactor_ = 0.0, powerSamples_ = -1.0, power_ = 1.0; // power()'s last
};

} // namespace plughost::voice
