// The host's own MIDI-to-voltage voices: the polyphonic half of a patch. The bank decodes the
// channel's messages, hands the controllers, the wheel and the pressures to its ChannelState,
// gives each zone of a note a Voice of its own (a stereo pair counts as one zone) and routes what
// the voices play to their outputs: the zone's preset in the render's zone SoundFont (for the
// voice's loader), a gate (1 while the key is held), a pitch (0.1 per octave, note 69 at 0.5), a
// velocity (0..1), the amplitude envelope whose samples the mix multiplies the voice by (so that
// looping samples stop), the filter's cutoff and resonance, the pan factors and the reverb and
// chorus sends. A note plays the
// zones the SoundFont gives it, each with its generators and modulators (ZoneVoicing), or, where
// the host cannot read the SoundFont, one voice of the host's own (plainVoicing: short linear
// attack, full level while the gate is high, a linear release).
//
// Inputs: the polyphony control's "MIDI Notes" and its "Voice ID (index)"; beside them the
// control tells the bank each note-on's voice number and which note each report on "Voice ID"
// belongs to (NoteVoiceNumbers, VoiceBankOptions::voiceNumbers). A voice's ID output stands at
// its own note's voice number from its note-on; later voice numbers reach every other sounding
// voice, so the voice whose number was taken over hears it. A voice whose envelope has ended is
// suspended (its "active" output falls to 0) until its next note, as a host suspends finished
// voices.
#pragma once

#include "host/patch/Patch.h"
#include "host/patch/TimedQueue.h"
#include "host/voice/ChannelState.h"
#include "host/voice/NoteVoiceNumbers.h"
#include "host/voice/NoteVoicing.h"
#include "host/voice/Voice.h"
#include "host/voice/ZoneVoicing.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plughost::voice {

struct VoiceBankOptions {
    int32_t voices = 16;
    int32_t blockSize = 64;
    double sampleRate = 44100.0;
    double attackSeconds = 0.002;
    double releaseSeconds = 0.2;
    // The shortest a note sounds: a release that comes sooner (a note-off on the note-on's tick,
    // or a voice taken back by the polyphony control a few samples later) waits until the note
    // has played this long, then falls from the level the envelope reached, as fluidsynth's
    // minimum note length (10 ms) plays it.
    double minimumNoteSeconds = 0.01;
    // Play as a General MIDI synthesizer does: the gains of velocity, volume and expression,
    // the pitch wheel and its range, the pan and the modulation wheel's vibrato, as ChannelState
    // has them. Off: the envelope alone (0 to 1) and the key's pitch.
    bool generalMidi = false;
    // The zones the SoundFont plays for a note (key, velocity, host time of its note-on), each
    // its own voice; an empty list plays nothing. None, or no answer, gives the note one voice of
    // the host's own: a short linear attack, full level, a linear release, no filter.
    // It fills the list it is given (key, velocity, host time, zones) and returns true, or
    // returns false for the host's own voice.
    std::function<bool(int32_t, int32_t, uint64_t, std::vector<ZoneVoicing>&)> voicingFor;
    // Applies the velocity-to-cutoff modulator of the SoundFont 2.04 defaults, which fluidsynth
    // leaves out (docs/general-midi.md).
    bool velocityToCutoff = false;
    // Each note-on's voice number and which note each voice-number report belongs to, from the
    // control that sends the notes; none: every note's number is 0, and a report reaches every
    // sounding voice.
    NoteVoiceNumbers* voiceNumbers = nullptr;
};

class VoiceBank : public patch::PatchNode {
public:
    enum Input : int32_t { PIN_MIDI_IN = 0, PIN_VOICE_ID_IN = 1 };
    // Outputs of voice v are output(v, ...).
    enum VoiceOutput : int32_t {
        PIN_GATE = 0,     // 1 or 0
        PIN_PITCH = 1,    // 0.1 per octave, 0.5 = note 69; audio while the note's pitch is
                          // modulated (vibrato, modulation envelope or LFO), else values
        PIN_VELOCITY = 2, // 0..1
        PIN_VOICE_ID = 3, // the voice number to compare against
        PIN_ACTIVE = 4,   // 1 from a note-on, 0 once the envelope has ended
        PIN_ENVELOPE = 5, // audio: the amplitude envelope
        // The voice's lowpass filter (SoundFont voices): the cutoff in absolute cents (audio;
        // none while the voice has no filter), and each filtered note's resonance in dB, sent at
        // its note-on (the filter starts from rest there).
        PIN_CUTOFF = 6,
        PIN_RESONANCE = 7,
        // Factors from the player's left and right outputs to the voice's (Voice::Pan): 1, 0, 0, 1
        // for the host's own voice.
        PIN_LEFT_TO_LEFT = 8,
        PIN_RIGHT_TO_LEFT = 9,
        PIN_LEFT_TO_RIGHT = 10,
        PIN_RIGHT_TO_RIGHT = 11,
        // The preset number of the voice's zone in the render's zone SoundFont, sent before each
        // note's gate rises (ZoneSoundfont: bank = number / 128, preset = number % 128).
        PIN_ZONE = 12,
        // The voice's reverb and chorus sends (0..1: NoteVoicing::reverbSend, chorusSend), sent
        // at each note-on and whenever a controller changes them.
        PIN_REVERB_SEND = 13,
        PIN_CHORUS_SEND = 14,
        PINS_PER_VOICE = 15,
    };
    static int32_t output(int32_t voice, VoiceOutput o) { return voice * PINS_PER_VOICE + o; }

    explicit VoiceBank(const VoiceBankOptions& options);

    void process(uint64_t blockStart, int32_t frames) override;
    void receive(int32_t input, const patch::PatchEvent& event) override;
    // No voice sounded in the last block and no message waits: a block would only mark time.
    bool resting() const override { return awake_.empty() && pending_.empty() && waiting_ == 0; }
    void makeRoom(int32_t events) override {
        PatchNode::makeRoom(std::min(events, patch::kVoiceEventRoom)); // each voice's outputs
        pending_.reserve(events);
    }

    int32_t voiceCount() const { return static_cast<int32_t>(voices_.size()); }
    bool allIdle() const;
    bool idle(int32_t voice) const;
    // Note-ons played so far, and the most voices sounding at once.
    int64_t notes() const { return notes_; }
    int32_t maxSounding() const { return maxSounding_; }
    // Voices sounding in the last block.
    int32_t sounding() const { return sounding_; }

private:
    // p at host time t (its own, or the block's start when it came late).
    void handle(const patch::TimedInput& p, uint64_t t);
    void voiceNumberReported(const patch::PatchEvent& report, uint64_t t);
    void noteOn(uint64_t t, int32_t key, int32_t velocity, const NoteVoiceNumbers::Note& note);
    // One voice of the note: a zone, or the host's own voice (null).
    void startVoice(uint64_t t, int32_t key, int32_t velocity, const NoteVoiceNumbers::Note& note,
                    const ZoneVoicing* zone);
    // The voice's settings from its zone and its modulators' inputs now.
    NoteVoicing settingsFor(const Voice& voice) const;
    // A sounding voice follows what its modulators read now.
    void update(uint64_t t, int32_t v);
    // The pitch a voice's player plays (0.1 per octave), the modulation aside.
    double pitchOf(const Voice& voice) const;
    void noteOff(uint64_t t, int32_t key);
    void release(uint64_t t, int32_t v);
    // A zone of exclusive class k (not 0) ends every other sounding zone of the channel's same
    // preset with class k, within kExclusiveCutSeconds and without waiting for the minimum note
    // length: an open hi-hat choked by the closed one.
    void cutExclusive(uint64_t t, const ZoneVoicing& zone);
    // Renders the voices up to sample `to` of the block, the releases that waited for their
    // note's minimum length taken at their samples on the way.
    void renderTo(int32_t to);
    void send(int32_t v, VoiceOutput o, uint64_t t, double value);
    int32_t chooseVoice() const;
    void wake(uint64_t t, int32_t v); // a suspended voice takes a note
    void sendPan(uint64_t t, int32_t v);
    // The voice's effect sends from its settings, when they differ from what it last sent (or
    // always, at a note-on).
    void sendEffects(uint64_t t, int32_t v, const NoteVoicing& settings, bool always);
    // What a channel message changed, followed by the sounding voices (ChannelState::Follow).
    void follow(uint64_t t, uint32_t changes);
    void releaseSustained(uint64_t t); // the hold pedal lifted
    // Samples [from, to) of the block for every voice not idle: its envelope, then its pitch and
    // cutoff with the modulation, the envelope multiplied by the modulation's volume.
    void renderVoices(int32_t from, int32_t to);
    void renderModulation(size_t v, float* envelope, int32_t from, int32_t to);
    // The block's envelope, pitch and cutoff samples onto the outputs that carry audio.
    void publishAudio();
    // Voice v's part of one of the voices x block size buffers.
    float* samplesOf(std::vector<float>& samples, int32_t v);

    VoiceBankOptions options_;
    NoteVoicing plain_;     // the host's own voice, for the notes no voicing describes
    ZoneVoicing plainZone_; // its generators (the defaults) and modulators (the default ones)
    std::vector<ZoneVoicing> noteZones_; // the zones of the note being started, room kept
    ChannelState channel_;
    std::vector<Voice> voices_;
    patch::TimedQueue pending_;
    std::vector<float> envelopes_; // voices x block size
    std::vector<bool> rendered_;   // the voice's envelope is audible in this block
    // In ascending order, the voices rendered in this block: every voice not idle is among them
    // (a block's loops visit these, not every voice of the bank).
    std::vector<int32_t> awake_;
    std::vector<float> pitches_;       // voices x block size: pitch samples
    std::vector<float> cutoffs_;       // voices x block size: cutoff samples
    std::vector<bool> pitchRendered_;  // the voice's pitch output carries audio this block
    std::vector<bool> cutoffRendered_; // the voice's cutoff output carries audio this block
    struct EffectSends {
        double reverb = -1.0; // none sent yet
        double chorus = -1.0;
    };
    std::vector<EffectSends> effectSends_; // by voice: the sends last sent
    uint64_t blockStart_ = 0;
    int32_t frames_ = 0;
    int32_t position_ = 0; // where the envelopes have been rendered to in this block
    uint64_t order_ = 0;
    int64_t notes_ = 0;
    int64_t minimumNote_ = 0; // samples
    int32_t waiting_ = 0;     // voices whose release waits for their minimum length
    int32_t maxSounding_ = 0;
    int32_t sounding_ = 0;
};

} // namespace plughost::voice
