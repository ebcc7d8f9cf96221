// What a voice plays besides its samples: the envelopes, the lowpass filter, the two LFOs, the
// initial attenuation, the pitch the modulators add and the pans. A SoundFont zone's come from its
// generators and modulators (ZoneVoicing.h); a note no zone describes gets the host's own
// (plainVoicing). A voice of the VoiceBank plays it out (Voice).
#pragma once

#include <cstdint>
#include <vector>

namespace plughost::voice {

// How an envelope stage falls: linearly (the whole scale over the stage's time) or in decibels
// (96 dB over the stage's time, ending 96 dB down).
enum class Fall : uint8_t { Linear, Decibels };

// The volume envelope, in seconds: after the delay the level rises linearly to full over the
// attack, stays there for the hold, then falls (in decibels: at 96 dB per decay time) down to the
// sustain level (sustainDb below full), where it stays while the key is held; from the key's
// release it falls (in decibels: at 96 dB per release time until it is 96 dB down) and the voice
// ends.
struct VolumeEnvelope {
    double delay = 0.0;
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustainDb = 0.0;
    double release = 0.0;
    Fall decayFall = Fall::Decibels;
    Fall releaseFall = Fall::Decibels;
};

// The modulation envelope, in seconds and on a 0..1 scale: after the delay it rises linearly to
// 1 over the attack, holds, then falls linearly at the rate of the whole scale per decay time to
// the sustain level, and from the key's release at the whole scale per release time to 0.
struct ModulationEnvelope {
    double delay = 0.0;
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
};

// A triangle LFO: silent (0) for the delay, then from 0 up to +1, down to -1 and back, at the
// frequency in Hz.
struct LfoSettings {
    double delay = 0.0;
    double frequency = 8.176;
};

// How the voice places its player's two outputs: a mono zone at one pan, a stereo pair's two
// halves each at its zone's pan; the host's own voice leaves the player's outputs as they are.
enum class Placement : uint8_t { AsPlayed, Mono, Stereo };

// What one voice plays besides its samples: the settings its zone's generators and modulators
// give (ZoneVoicing.h), or the host's own (plainVoicing).
struct NoteVoicing {
    VolumeEnvelope volume;
    double attenuationDb = 0.0; // initial attenuation, the modulators' included
    // The lowpass filter: cutoff in absolute cents (13500 and above with no resonance: open), the
    // modulators' included; resonance (the initialFilterQ generator) in dB. An infinite cutoff: no
    // filter.
    double cutoffCents = 13500.0;
    double resonanceDb = 0.0;
    ModulationEnvelope modulationEnvelope;
    double modulationEnvelopeToPitch = 0.0;  // cents at the envelope's full scale
    double modulationEnvelopeToCutoff = 0.0; // cents
    LfoSettings vibrato;
    double vibratoToPitch = 0.0; // cents at the LFO's peak
    LfoSettings modulationLfo;
    double modulationLfoToPitch = 0.0;    // cents
    double modulationLfoToCutoff = 0.0;   // cents
    double modulationLfoToVolumeDb = 0.0; // dB of gain at the LFO's peak (negative: quieter)
    double pitchCents = 0.0;              // what the modulators add to the note's pitch (the wheel)
    // Pans, -500 (left) .. 500 (right), 0.1 % units: of a mono zone (left), of a stereo pair's
    // left-hand and right-hand halves.
    Placement placement = Placement::AsPlayed;
    double leftPan = 0.0;
    double rightPan = 0.0;
    double reverbSend = 0.0; // 0..1
    double chorusSend = 0.0; // 0..1
};

// The host's own voice, for notes no zone describes: a linear attack over attackSeconds, full
// level while the key is held, a linear release over releaseSeconds; no filter, no modulation
// (LFOs of frequency 0), no attenuation, the player's outputs as they are.
NoteVoicing plainVoicing(double attackSeconds, double releaseSeconds);

} // namespace plughost::voice
