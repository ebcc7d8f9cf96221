// The modulation sources of one SoundFont voice: the modulation envelope and the two LFOs
// (vibrato and modulation), and what they add to the voice's pitch and cutoff and multiply its
// volume by. The voice bank advances them in steps of a few samples (a control period), as a
// synthesizer computes its modulators at control rate.
#pragma once

#include "host/voice/NoteVoicing.h"

#include <cstdint>

namespace plughost::voice {

class VoiceModulation {
public:
    // The values of the current control period.
    struct Values {
        double pitchCents = 0.0;
        double cutoffCents = 0.0; // added to the note's cutoff
        float volumeGain = 1.0f;
    };

    // A new note: every source starts from its beginning.
    void start(const NoteVoicing& voicing, double sampleRate);
    void release(); // the key is let go: the modulation envelope enters its release
    // The values at the current sample, then the sources advance by `samples`.
    // vibratoExtraCents: the vibrato depth the channel adds (the modulation wheel).
    Values step(int32_t samples, double vibratoExtraCents);

    bool modulatesPitch(double vibratoExtraCents) const;
    bool modulatesCutoff() const { return toCutoff_ != 0.0 || lfoToCutoff_ != 0.0; }

private:
    enum class Stage : uint8_t { Delay, Attack, Hold, Decay, Sustain, Release, Done };
    struct Triangle {
        int64_t delayLeft = 0; // samples
        double phase = 0.0;    // 0..1, 0 at the start: rising from 0
        double increment = 0.0;
        double value() const;
        void advance(int32_t samples);
    };
    void advanceEnvelope(int32_t samples);

    double rate_ = 44100.0;
    // Modulation envelope.
    ModulationEnvelope envelope_;
    Stage stage_ = Stage::Done;
    int64_t stageLeft_ = 0; // samples of a delay or hold
    double level_ = 0.0;
    double toPitch_ = 0.0;
    double toCutoff_ = 0.0;
    // LFOs.
    Triangle vibrato_;
    double vibratoToPitch_ = 0.0;
    Triangle lfo_;
    double lfoToPitch_ = 0.0;
    double lfoToCutoff_ = 0.0;
    double lfoToVolumeDb_ = 0.0;
};

} // namespace plughost::voice
