// One voice of the host's MIDI voice: one zone of a note (a stereo pair counts as one), made from
// its settings (NoteVoicing: from the zone's generators and modulators, ZoneVoicing.h, or the
// host's own): the volume envelope and gain, the modulation envelope and the two LFOs (vibrato and
// modulation) with what they add to the pitch and the cutoff and multiply the volume by, the
// filter's cutoff, the pans, and the note's bookkeeping (key, gate, hold pedal, order). The voice
// bank decides which voice plays a zone, renders the volume envelope at audio rate and steps the
// modulation once per control period, as a synthesizer computes its modulators at control rate.
// The filter itself runs where the sound passes, in its channel's ToneBank.
#pragma once

#include "host/voice/Envelope.h"
#include "host/voice/Lfo.h"
#include "host/voice/NoteVoicing.h"
#include "host/voice/ZoneVoicing.h"

#include <cstdint>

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

    // A new note: the volume envelope rises from where the voice is, the modulation starts from
    // its beginning; then apply(settings).
    void start(const NoteVoicing& settings, double sampleRate);
    // The settings a controller moves while the note sounds: the gain, the cutoff, the
    // modulation depths, the pitch the modulators add, the pans. The envelopes and the LFOs go on.
    void apply(const NoteVoicing& settings);
    // The key is let go: both envelopes enter their release.
    void release();

    // The modulation at the current sample, then the sources advance by `samples`.
    Modulation step(int32_t samples);
    bool modulatesPitch() const;
    bool modulatesCutoff() const { return toCutoff_ != 0.0 || lfoToCutoff_ != 0.0; }
    bool idle() const { return volume.idle(); }
    // Factors from the player's left and right outputs to the voice's left and right.
    struct Pan {
        double leftToLeft = 1.0;
        double rightToLeft = 0.0;
        double leftToRight = 0.0;
        double rightToRight = 1.0;
    };
    Pan pan() const;

    Envelope volume;                  // audio rate
    float gain = 1.0f;                // of the attenuation (velocity, volume, expression included)
    Modulation current;               // of the control period under way
    int32_t controlLeft = 0;          // samples left in it
    bool pitchStreams = false;        // the pitch output carries the modulation
    bool filtered = false;            // the cutoff output carries the filter
    double cutoffCents = kOpenCutoff; // the modulators' included
    double pitchCents = 0.0;          // what the modulators add to the key's pitch
    Placement placement = Placement::AsPlayed;
    double leftPan = 0.0;
    double rightPan = 0.0;
    // The zone it plays (for the settings a controller moves), and the note.
    ZoneVoicing zone;
    bool plain = true; // the host's own voice
    bool gate = false;
    bool sustained = false; // key up while the hold pedal is down
    int32_t key = -1;
    int32_t velocity = 0;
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
