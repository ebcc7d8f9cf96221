// What a voice plays besides its samples: the envelopes, the lowpass filter, the two LFOs, the
// initial attenuation and the pans of its layers. The host reads it from a SoundFont note's zones
// (host/render/SoundfontVoicing); a note no zone describes gets the host's own (plainVoicing). A
// voice of the VoiceBank plays it out (Voice).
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

struct NoteVoicing {
    VolumeEnvelope volume;
    double attenuationDb = 0.0; // initial attenuation
    // The lowpass filter: cutoff in absolute cents (13500 and above with no resonance: open)
    // before the velocity's default modulator, resonance in dB above the gain at DC. An infinite
    // cutoff: no filter whatever the velocity.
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
    // The pans (-500 left .. 500 right, 0.1 % units) of the note's mono layers; a channel's pan
    // moves them. Stereo pairs keep their sides.
    std::vector<double> monoPans;
    bool stereoLayers = false;
};

// The host's own voice, for notes no zone describes: a linear attack over attackSeconds, full
// level while the key is held, a linear release over releaseSeconds; no filter, no modulation
// (LFOs of frequency 0), no attenuation, no pans.
NoteVoicing plainVoicing(double attackSeconds, double releaseSeconds);

} // namespace plughost::voice
