// One voice of the host's MIDI voice, made from a NoteVoicing: the volume envelope, the
// modulation envelope and the two LFOs (vibrato and modulation) with what they add to the pitch
// and the cutoff and multiply the volume by, the filter's cutoff after the velocity, the pans of
// its mono layers, and the note's bookkeeping (key, gate, hold pedal, order). The voice bank
// decides which voice plays a note, renders the volume envelope at audio rate and steps the
// modulation once per control period, as a synthesizer computes its modulators at control rate.
// The filter itself runs where the sound passes, in the voice's VoiceToneNode.
#pragma once

#include "host/voice/Envelope.h"
#include "host/voice/Lfo.h"
#include "host/voice/NoteVoicing.h"

#include <cstdint>
#include <vector>

namespace plughost::voice {

class Voice {
public:
    // The modulation of the current control period.
    struct Modulation {
        double pitchCents = 0.0;
        double cutoffCents = 0.0; // added to the note's cutoff
        float volumeGain = 1.0f;
    };
    // The cutoff of an open filter, in absolute cents (19.9 kHz).
    static constexpr double kOpenCutoff = 13500.0;

    // A new note of `velocity`: the volume envelope rises from where the voice is, the
    // modulation starts from its beginning. velocityGain: the channel's gain for the velocity.
    // vibratoExtraCents: the vibrato depth the channel adds (the modulation wheel).
    void start(const NoteVoicing& voicing, double sampleRate, int32_t velocity, float velocityGain,
               double vibratoExtraCents);
    // The key is let go: both envelopes enter their release.
    void release();

    // The modulation at the current sample, then the sources advance by `samples`.
    Modulation step(int32_t samples, double vibratoExtraCents);
    bool modulatesPitch(double vibratoExtraCents) const;
    bool modulatesCutoff() const { return toCutoff_ != 0.0 || lfoToCutoff_ != 0.0; }
    bool idle() const { return volume.idle(); }
    // The factors on the player's left and right outputs that move the note's mono layers by
    // `shift` (0.1 % units); 1 and 1 for a note without mono layers.
    struct Pan {
        double left = 1.0;
        double right = 1.0;
    };
    Pan panFactors(double shift) const;

    Envelope volume;                  // audio rate
    float velocityGain = 1.0f;        // of the velocity (the channel's curve) and the attenuation
    Modulation current;               // of the control period under way
    int32_t controlLeft = 0;          // samples left in it
    bool pitchStreams = false;        // the pitch output carries the modulation
    bool filtered = false;            // the cutoff output carries the filter
    double cutoffCents = kOpenCutoff; // with the velocity's modulation
    std::vector<double> monoPans;     // of the note's mono layers, when it has no stereo ones
    // The note.
    bool gate = false;
    bool sustained = false; // key up while the hold pedal is down
    int32_t key = -1;
    uint32_t note = 0;    // which note it plays (NoteVoiceNumbers::Note::id)
    uint64_t started = 0; // note-on order
    uint64_t released = 0;
    uint64_t startedAt = 0; // host time of the note-on
    uint64_t releaseAt = 0; // host time a release waits for (the minimum length), 0: none

private:
    Envelope modulationEnvelope_; // control rate, 0..1
    double toPitch_ = 0.0;
    double toCutoff_ = 0.0;
    Lfo vibrato_;
    double vibratoToPitch_ = 0.0;
    Lfo lfo_;
    double lfoToPitch_ = 0.0;
    double lfoToCutoff_ = 0.0;
    double lfoToVolumeDb_ = 0.0;
};

} // namespace plughost::voice
