/*
 * Turns a channel's MIDI into per-voice control streams and values. Each block, process takes the
 * events that receive queued, renders every awake voice's volume envelope, pitch and cutoff into
 * its stretch of the shared buffers up to each event's offset, and then handles the event, so a
 * note or controller takes effect from its own sample on. Note-ons pick a voice with chooseVoice,
 * wake it and send its gate, pitch, pan, sends and other values as timed events. Controllers go
 * through the channel state, and the voices whose modulators read them get their settings
 * re-applied. Releases that come before the minimum note length wait in releaseAt until renderTo
 * carries them out; awake_ stays sorted and lists the voices rendered this block.
 */
#include "host/voice/VoiceBank.h"

#include "host/midi/MidiMessage.h"
#include "sf2/Generators.h"

#include <algorithm>
#include <cmath>

namespace plughost::voice {

using patch::blockOffset;
using patch::blockTime;
using patch::PatchEvent;
using patch::TimedInput;

namespace {

// How fast a voice cut by an exclusive class falls silent (96 dB).
constexpr double kExclusiveCutSeconds = 0.005;
// Samples between two updates of a voice's modulation sources.
constexpr int32_t kControlPeriod = 32;
// A voice 96 dB below full scale counts as silent, its gains included, as a synthesizer's noise
// floor does.
constexpr float kSilent = 1.5848932e-5f;

} // namespace

VoiceBank::VoiceBank(const VoiceBankOptions& options)
    : options_(options), plain_(plainVoicing(options.attackSeconds, options.releaseSeconds)),
      channel_(options.generalMidi) {
    noteZones_.reserve(16); // a note of more zones makes room once
    // The plain voice plays a zone holding the SoundFont default generator amounts, so settingsFor
    // reads its keynum and velocity generators the same way it does for any zone.
    for (int g = 0; g < sf2::kGeneratorCount; ++g) {
        plainZone_.generators[static_cast<size_t>(g)] = sf2::defaultAmount(g);
    }
    // The plain zone gets modulators only under General MIDI. Otherwise settingsFor leaves its
    // modulated values at zero, apart from the channel tuning.
    if (options_.generalMidi) {
        const std::vector<sf2::Modulator> none;
        plainZone_.modulators = std::make_shared<const ModulatorSet>(ModulatorSet::merged(
            defaultModulators(DefaultModulatorOptions{options_.velocityToCutoff}), nullptr, none,
            nullptr, none));
    }
    // There is always at least one voice and one sample per block, so chooseVoice's last fallback,
    // which starts at voice 0, and the buffers always have something to work with.
    options_.voices = std::max(1, options_.voices);
    options_.blockSize = std::max(1, options_.blockSize);
    const auto n = static_cast<size_t>(options_.voices);
    voices_.resize(n);
    declareOutputs(options_.voices * PINS_PER_VOICE);
    // Each buffer holds blockSize samples per voice, with voice v starting at v × blockSize (see
    // samplesOf); a block uses only the first frames_ of each voice's stretch.
    envelopes_.assign(n * static_cast<size_t>(options_.blockSize), 0.0f);
    pitches_.assign(envelopes_.size(), 0.0f);
    cutoffs_.assign(envelopes_.size(), 0.0f);
    rendered_.assign(n, false);
    awake_.reserve(n);
    pitchRendered_.assign(n, false);
    cutoffRendered_.assign(n, false);
    effectSends_.assign(n, EffectSends{});
    // This is the minimum note length in samples of host time. For example, 0.05 s at 48000 Hz
    // gives 2400, and a negative length counts as 0.
    minimumNote_ = std::llround(std::max(0.0, options_.minimumNoteSeconds) * options_.sampleRate);
}

// Only MIDI and voice-number reports are kept. They wait in pending_ until a process call takes
// those before its block's end.
void VoiceBank::receive(int32_t input, const PatchEvent& event) {
    if (input != PIN_MIDI_IN && input != PIN_VOICE_ID_IN) {
        return;
    }
    pending_.insert(input, event);
}

bool VoiceBank::allIdle() const {
    return std::all_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.idle(); });
}

// An index out of range counts as idle.
bool VoiceBank::idle(int32_t voice) const {
    return voice < 0 || static_cast<size_t>(voice) >= voices_.size() ||
           voices_[static_cast<size_t>(voice)].idle();
}

void VoiceBank::process(uint64_t blockStart, int32_t frames) {
    blockStart_ = blockStart;
    // Frame counts above the buffers' block size are cut to it, and zero or negative counts become
    // 1.
    frames_ = std::clamp(frames, 1, options_.blockSize);
    clearOutputs();
    // Only the voices of the last block can sound in this one (every note-on passes wake).
    size_t kept = 0;
    for (const int32_t index : awake_) {
        const auto v = static_cast<size_t>(index);
        const Voice& voice = voices_[v];
        // The flags start from the voice's state at the block's start; wake, update and startVoice
        // may set them later in the block.
        rendered_[v] = !voice.idle();
        pitchRendered_[v] = rendered_[v] && voice.pitchStreams;
        cutoffRendered_[v] = rendered_[v] && voice.filtered;
        if (rendered_[v]) {
            // Compacting in place keeps awake_ sorted and drops the voices that went idle.
            awake_[kept++] = index;
        }
    }
    awake_.resize(kept);
    const uint64_t end = blockStart + static_cast<uint64_t>(frames_);
    position_ = 0;
    // Voices render up to each event's offset before it is handled, so whatever the event changes
    // counts only from that sample on.
    for (const TimedInput& p : pending_.take(end)) {
        const int32_t at = blockOffset(p.event.time, blockStart);
        renderTo(at);
        handle(p, blockTime(blockStart, at));
    }
    renderTo(frames_);
    publishAudio();
}

// Releases held back by the minimum note length that fall before `to` are carried out in time
// order, and the stretch before each one is rendered first. waiting_ counts the voices with
// releaseAt set, so when it is zero the loop is skipped entirely.
void VoiceBank::renderTo(int32_t to) {
    while (waiting_ > 0) {
        // The earliest waiting release before `to`, if any.
        int32_t next = -1;
        uint64_t when = 0;
        for (size_t v = 0; v < voices_.size(); ++v) {
            const uint64_t at = voices_[v].releaseAt;
            if (at != 0 && (next < 0 || at < when)) {
                next = static_cast<int32_t>(v);
                when = at;
            }
        }
        const int32_t at = blockOffset(when, blockStart_);
        if (next < 0 || at >= to) {
            break;
        }
        if (at > position_) {
            renderVoices(position_, at);
            position_ = at;
        }
        // At its due time, release gets past the minimum length, clears releaseAt and lowers
        // waiting_, so the next pass looks for a later release.
        release(blockTime(blockStart_, at), next);
    }
    if (to > position_) {
        renderVoices(position_, to);
        position_ = to;
    }
}

// Hands on one span of frames_ samples per rendered buffer of each awake voice. sounding counts
// the voices that have an envelope this block, and maxSounding_ keeps the highest count seen so
// far.
void VoiceBank::publishAudio() {
    int32_t sounding = 0;
    const auto block = [this](const std::vector<float>& samples, size_t v) {
        return std::span<const float>(samples.data() + v * static_cast<size_t>(options_.blockSize),
                                      static_cast<size_t>(frames_));
    };
    for (const int32_t voice : awake_) {
        const auto v = static_cast<size_t>(voice);
        if (rendered_[v]) {
            ++sounding;
            setAudio(output(voice, PIN_ENVELOPE), block(envelopes_, v));
        }
        if (pitchRendered_[v]) {
            setAudio(output(voice, PIN_PITCH), block(pitches_, v));
        }
        if (cutoffRendered_[v]) {
            setAudio(output(voice, PIN_CUTOFF), block(cutoffs_, v));
        }
    }
    maxSounding_ = std::max(maxSounding_, sounding);
    sounding_ = sounding;
}

void VoiceBank::handle(const TimedInput& p, uint64_t t) {
    if (p.input == PIN_VOICE_ID_IN) {
        voiceNumberReported(p.event, t);
        return;
    }
    if (p.event.kind != PatchEvent::Kind::Midi) {
        return;
    }
    const midi::MidiMessage m(p.event.message);
    switch (m.type()) {
    case midi::MessageType::NoteOn:
        // A NoteOn message that isNoteOn rejects is handled as a note-off.
        if (m.isNoteOn()) {
            // The note's id and voice number come from voiceNumbers by the event's time, or stay
            // at their defaults when there is none.
            const NoteVoiceNumbers::Note note = options_.voiceNumbers != nullptr
                                                    ? options_.voiceNumbers->takeNote(p.event.time)
                                                    : NoteVoiceNumbers::Note{};
            noteOn(t, m.key(), m.velocity(), note);
        } else {
            noteOff(t, m.key());
        }
        break;
    case midi::MessageType::NoteOff:
        noteOff(t, m.key());
        break;
    case midi::MessageType::PitchWheel:
        // Each channel message updates the channel state, and the flags it returns tell follow
        // what to redo.
        follow(t, channel_.pitchWheel(m.wheel()));
        break;
    case midi::MessageType::ChannelPressure:
        follow(t, channel_.channelPressure(m.data1()));
        break;
    case midi::MessageType::PolyPressure:
        follow(t, channel_.keyPressure(m.key(), m.data2()));
        break;
    case midi::MessageType::Controller:
        follow(t, channel_.controller(m.controller(), m.value()));
        break;
    case midi::MessageType::System:
        if (m.isSystemReset()) {
            follow(t, channel_.reset());
        }
        break;
    default:
        break;
    }
}

void VoiceBank::voiceNumberReported(const PatchEvent& report, uint64_t t) {
    // A new note's voice number: every other sounding voice hears it.
    const uint32_t about =
        options_.voiceNumbers != nullptr ? options_.voiceNumbers->takeReport(report.time) : 0;
    for (const int32_t index : awake_) {
        const auto v = static_cast<size_t>(index);
        if (!voices_[v].idle() && voices_[v].note != about) {
            send(static_cast<int32_t>(v), PIN_VOICE_ID, t, report.value);
        }
    }
}

void VoiceBank::follow(uint64_t t, uint32_t changes) {
    // The hold pedal going up releases the notes it kept, though their releases may still wait for
    // the minimum length.
    if ((changes & ChannelState::FOLLOW_HOLD_RELEASED) != 0) {
        releaseSustained(t);
    }
    if ((changes & (ChannelState::FOLLOW_SOURCE | ChannelState::FOLLOW_ALL_SOURCES)) != 0) {
        const ChannelState::Source& source = channel_.changed();
        // For a controller source, the modulators are asked about its number; otherwise about its
        // general index, and a source with a key (key ≥ 0) reaches only the voices of that key.
        // FOLLOW_ALL_SOURCES updates every sounding voice that has modulators.
        const bool all = (changes & ChannelState::FOLLOW_ALL_SOURCES) != 0;
        for (const int32_t index : awake_) {
            const auto v = static_cast<size_t>(index);
            const Voice& voice = voices_[v];
            // A voice without modulators, such as the plain voice outside General MIDI, has
            // nothing to recompute.
            if (voice.idle() || !voice.zone.modulators) {
                continue;
            }
            const ModulatorSet& mods = *voice.zone.modulators;
            const bool reads =
                all || (source.controller ? mods.readsController(source.index)
                                          : mods.readsGeneral(source.index) &&
                                                (source.key < 0 || source.key == voice.key));
            if (reads) {
                update(t, static_cast<int32_t>(v));
            }
        }
    }
    // All notes off releases every gated voice, including those held by the pedal, whose gate is
    // still up.
    if ((changes & ChannelState::FOLLOW_NOTES_OFF) != 0) {
        for (size_t v = 0; v < voices_.size(); ++v) {
            if (voices_[v].gate) {
                release(t, static_cast<int32_t>(v));
            }
        }
    }
}

// Runs the zone's modulators on the channel's inputs into zeroed generator values. A zone voice is
// then converted by settingsOf, while the plain voice takes only attenuation, tuning and sends
// over plain_.
NoteVoicing VoiceBank::settingsFor(const Voice& voice) const {
    GeneratorValues modulated{};
    const GeneratorValues& g = voice.zone.generators;
    // A zone's keynum and velocity generators stand for the note's, where set.
    const int32_t key =
        g[sf2::GEN_KEYNUM] >= 0.0 ? static_cast<int32_t>(g[sf2::GEN_KEYNUM]) : voice.key;
    const int32_t velocity =
        g[sf2::GEN_VELOCITY] >= 0.0 ? static_cast<int32_t>(g[sf2::GEN_VELOCITY]) : voice.velocity;
    if (voice.zone.modulators) {
        voice.zone.modulators->apply(channel_.inputsFor(key, velocity), modulated);
    }
    // The channel's tuning (registered parameters 1 and 2) moves every note as the wheel does.
    modulated[sf2::GEN_FINE_TUNE] += channel_.tuningCents();
    if (!voice.plain) {
        return settingsOf(voice.zone, modulated, voice.key);
    }
    NoteVoicing settings = plain_;
    // Centibels from 0 to 1440 become dB from 0 to 144; for example, 60 cB gives 6 dB.
    settings.attenuationDb =
        std::clamp(modulated[sf2::GEN_INITIAL_ATTENUATION], 0.0, 1440.0) / 10.0;
    // Coarse tune counts 100 cents per step; for example, fine 20 and coarse 2 give 220 cents.
    settings.pitchCents = modulated[sf2::GEN_FINE_TUNE] + 100.0 * modulated[sf2::GEN_COARSE_TUNE];
    // Sends from 0 to 1000 become 0..1; for example, 250 gives 0.25.
    settings.reverbSend = std::clamp(modulated[sf2::GEN_REVERB_EFFECTS_SEND], 0.0, 1000.0) / 1000.0;
    settings.chorusSend = std::clamp(modulated[sf2::GEN_CHORUS_EFFECTS_SEND], 0.0, 1000.0) / 1000.0;
    return settings;
}

// The plain voice's key moves by pitchCents in semitones, so key 60 with 150 cents gives 61.5. For
// a zone, the keynum generator (capped at 127) replaces the key, and playerPitchKey adds the
// zone's tuning.
double VoiceBank::pitchOf(const Voice& voice) const {
    if (voice.plain) {
        return ChannelState::pitchOf(voice.key + voice.pitchCents / 100.0);
    }
    const double g = voice.zone.generators[sf2::GEN_KEYNUM];
    const double key = g >= 0.0 ? std::min(g, 127.0) : voice.key;
    return ChannelState::pitchOf(playerPitchKey(voice.zone, key, voice.pitchCents));
}

// After a controller change, the settings are re-applied and only what changed is sent. Streamed
// pitch and cutoff follow from the voice's fields at the next render, while pan, sends and a
// non-streaming pitch go out as values at t.
void VoiceBank::update(uint64_t t, int32_t v) {
    const auto index = static_cast<size_t>(v);
    Voice& voice = voices_[index];
    const Voice::Pan before = voice.pan();
    const double pitchBefore = pitchOf(voice);
    const NoteVoicing settings = settingsFor(voice);
    voice.apply(settings);
    sendEffects(t, v, settings, false);
    const Voice::Pan after = voice.pan();
    if (after.leftToLeft != before.leftToLeft || after.rightToLeft != before.rightToLeft ||
        after.leftToRight != before.leftToRight || after.rightToRight != before.rightToRight) {
        sendPan(t, v);
    }
    if (!voice.pitchStreams && voice.modulatesPitch()) {
        // A note whose pitch did not stream yet starts to now that a controller adds vibrato.
        voice.pitchStreams = true;
        if (!pitchRendered_[index]) {
            // The part of the block already rendered carries the pitch from before the change, so
            // the stream starts where the value events left it.
            std::fill_n(samplesOf(pitches_, v), position_, static_cast<float>(pitchBefore));
            pitchRendered_[index] = true;
        }
    }
    if (!voice.pitchStreams && pitchOf(voice) != pitchBefore) {
        send(v, PIN_PITCH, t, pitchOf(voice));
    }
    if (!voice.filtered && (voice.cutoffCents < Voice::kOpenCutoff || voice.modulatesCutoff())) {
        // A controller closes the filter of a note that started open.
        voice.filtered = true;
        if (!cutoffRendered_[index]) {
            // Until now the note was open, so the stretch rendered so far carries the open cutoff.
            std::fill_n(samplesOf(cutoffs_, v), position_, static_cast<float>(Voice::kOpenCutoff));
            cutoffRendered_[index] = true;
        }
    }
}

void VoiceBank::releaseSustained(uint64_t t) {
    for (size_t v = 0; v < voices_.size(); ++v) {
        // A voice whose release waits for the minimum length stays sustained. Calling release on
        // it again keeps its releaseAt and leaves waiting_ unchanged.
        if (voices_[v].sustained) {
            release(t, static_cast<int32_t>(v));
        }
    }
}

int32_t VoiceBank::chooseVoice() const {
    // A suspended voice first, then the one released longest ago, then (all held: the
    // polyphony control keeps fewer notes than voices, so only a mis-set patch gets here) the
    // oldest note.
    int32_t best = -1;
    for (size_t v = 0; v < voices_.size(); ++v) {
        if (voices_[v].idle()) {
            return static_cast<int32_t>(v);
        }
    }
    // Among the voices whose key is up, the lowest released order marks the oldest release.
    for (size_t v = 0; v < voices_.size(); ++v) {
        const Voice& c = voices_[v];
        if (!c.gate && (best < 0 || c.released < voices_[static_cast<size_t>(best)].released)) {
            best = static_cast<int32_t>(v);
        }
    }
    if (best >= 0) {
        return best;
    }
    // Every voice is gated, so the earliest started note is taken.
    best = 0;
    for (size_t v = 1; v < voices_.size(); ++v) {
        if (voices_[v].started < voices_[static_cast<size_t>(best)].started) {
            best = static_cast<int32_t>(v);
        }
    }
    return best;
}

void VoiceBank::wake(uint64_t t, int32_t v) {
    send(v, PIN_ACTIVE, t, 1.0);
    // A voice that ended earlier in this block is still rendered_ and already has its envelope up
    // to position_. A voice asleep since the block's start gets zeros up to position_ and joins
    // awake_ at its sorted place.
    if (!rendered_[static_cast<size_t>(v)]) {
        // Silent up to the note in this block.
        std::fill_n(samplesOf(envelopes_, v), position_, 0.0f);
        rendered_[static_cast<size_t>(v)] = true;
        awake_.insert(std::lower_bound(awake_.begin(), awake_.end(), v), v);
    }
}

float* VoiceBank::samplesOf(std::vector<float>& samples, int32_t v) {
    return samples.data() + static_cast<size_t>(v) * static_cast<size_t>(options_.blockSize);
}

void VoiceBank::noteOn(uint64_t t, int32_t key, int32_t velocity,
                       const NoteVoiceNumbers::Note& note) {
    ++notes_;
    if (!options_.voicingFor || !options_.voicingFor(key, velocity, t, noteZones_)) {
        startVoice(t, key, velocity, note, nullptr);
        return;
    }
    // All exclusive cuts come before any start, so a note's own zones of one class do not cut each
    // other.
    for (const ZoneVoicing& zone : noteZones_) {
        cutExclusive(t, zone);
    }
    for (const ZoneVoicing& zone : noteZones_) {
        startVoice(t, key, velocity, note, &zone);
    }
}

void VoiceBank::startVoice(uint64_t t, int32_t key, int32_t velocity,
                           const NoteVoiceNumbers::Note& note, const ZoneVoicing* zone) {
    const int32_t v = chooseVoice();
    const auto index = static_cast<size_t>(v);
    Voice& voice = voices_[index];
    if (voice.idle()) {
        wake(t, v);
    }
    // t moves one sample later, but never past the block's last sample; for example, block start
    // 1000, 64 frames and t 1010 give 1011.
    if (voice.gate) {
        // Taking a held voice: the gate must fall before it can rise again.
        send(v, PIN_GATE, t, 0.0);
        t = std::min(t + 1, blockStart_ + static_cast<uint64_t>(frames_) - 1);
    }
    voice.gate = true;
    voice.sustained = false;
    voice.note = note.id;
    voice.started = ++order_;
    voice.startedAt = t;
    if (voice.releaseAt != 0) {
        voice.releaseAt = 0; // the old note's waiting release goes with it
        --waiting_;
    }
    // The pitch and cutoff outputs hold the old note's values up to the new note.
    const double oldPitch = voice.key >= 0 ? pitchOf(voice) : ChannelState::pitchOf(key);
    voice.key = key;
    voice.velocity = velocity;
    voice.plain = zone == nullptr;
    voice.zone = zone != nullptr ? *zone : plainZone_;
    // settingsFor reads the new key, velocity and zone, so these are set before it runs.
    const NoteVoicing settings = settingsFor(voice);
    voice.start(settings, options_.sampleRate);
    if (voice.zone.playerZone >= 0) {
        send(v, PIN_ZONE, t, voice.zone.playerZone);
    }
    if (!voice.plain) {
        send(v, PIN_RESONANCE, t, settings.resonanceDb); // the filter starts from rest
    }
    if (voice.pitchStreams && !pitchRendered_[index]) {
        std::fill_n(samplesOf(pitches_, v), position_, static_cast<float>(oldPitch));
        pitchRendered_[index] = true;
    }
    if (voice.filtered && !cutoffRendered_[index]) {
        std::fill_n(samplesOf(cutoffs_, v), position_, static_cast<float>(Voice::kOpenCutoff));
        cutoffRendered_[index] = true;
    }
    // All of these values go out at t, with the gate last.
    sendPan(t, v);
    sendEffects(t, v, settings, true);
    send(v, PIN_VOICE_ID, t, note.voiceNumber);
    send(v, PIN_PITCH, t, pitchOf(voice));
    send(v, PIN_VELOCITY, t, velocity / 127.0);
    send(v, PIN_GATE, t, 1.0);
}

void VoiceBank::sendPan(uint64_t t, int32_t v) {
    const Voice::Pan pan = voices_[static_cast<size_t>(v)].pan();
    send(v, PIN_LEFT_TO_LEFT, t, pan.leftToLeft);
    send(v, PIN_RIGHT_TO_LEFT, t, pan.rightToLeft);
    send(v, PIN_LEFT_TO_RIGHT, t, pan.leftToRight);
    send(v, PIN_RIGHT_TO_RIGHT, t, pan.rightToRight);
}

// effectSends_ keeps the last values sent per voice, so updates send only changes; always forces
// both at a note's start.
void VoiceBank::sendEffects(uint64_t t, int32_t v, const NoteVoicing& settings, bool always) {
    EffectSends& last = effectSends_[static_cast<size_t>(v)];
    if (always || settings.reverbSend != last.reverb) {
        send(v, PIN_REVERB_SEND, t, settings.reverbSend);
        last.reverb = settings.reverbSend;
    }
    if (always || settings.chorusSend != last.chorus) {
        send(v, PIN_CHORUS_SEND, t, settings.chorusSend);
        last.chorus = settings.chorusSend;
    }
}

void VoiceBank::noteOff(uint64_t t, int32_t key) {
    // Every held voice of that key: a key that was struck twice must not stay stuck.
    for (size_t v = 0; v < voices_.size(); ++v) {
        Voice& voice = voices_[v];
        // Voices already held by the pedal are skipped, so a repeated note-off cannot release them
        // before the pedal goes up.
        if (!voice.gate || voice.key != key || voice.sustained) {
            continue;
        }
        if (channel_.holdPedal()) {
            voice.sustained = true;
        } else {
            release(t, static_cast<int32_t>(v));
        }
    }
}

void VoiceBank::cutExclusive(uint64_t t, const ZoneVoicing& zone) {
    const double exclusiveClass = zone.generators[sf2::GEN_EXCLUSIVE_CLASS];
    // Class 0 means the zone belongs to no exclusive class.
    if (exclusiveClass == 0.0) {
        return;
    }
    for (const int32_t index : awake_) {
        const auto v = static_cast<size_t>(index);
        Voice& voice = voices_[v];
        // Only sounding zone voices of the same preset and class are cut; the plain voice is never
        // cut.
        if (voice.idle() || voice.plain || voice.zone.preset != zone.preset ||
            voice.zone.generators[sf2::GEN_EXCLUSIVE_CLASS] != exclusiveClass) {
            continue;
        }
        // The cut releases now, regardless of the minimum length, so any waiting release is
        // dropped.
        if (voice.releaseAt != 0) {
            voice.releaseAt = 0;
            --waiting_;
        }
        const bool gate = voice.gate;
        voice.release();
        // The volume release is shortened to 5 ms, for example 240 samples at 48000 Hz.
        voice.volume.releaseWithin(kExclusiveCutSeconds * options_.sampleRate);
        voice.released = ++order_;
        // A gate fall goes out only if the key was still down; a released voice already had one.
        if (gate) {
            send(static_cast<int32_t>(v), PIN_GATE, t, 0.0);
        }
    }
}

void VoiceBank::release(uint64_t t, int32_t v) {
    Voice& voice = voices_[static_cast<size_t>(v)];
    // For example, a note started at 10000 with a 2400-sample minimum cannot release before 12400,
    // and an earlier call sets releaseAt to 12400 once.
    const uint64_t earliest = voice.startedAt + static_cast<uint64_t>(minimumNote_);
    if (t < earliest) {
        // Too soon: the note sounds its minimum length first (renderTo releases it then).
        if (voice.releaseAt == 0) {
            voice.releaseAt = earliest;
            ++waiting_;
        }
        return;
    }
    if (voice.releaseAt != 0) {
        voice.releaseAt = 0;
        --waiting_;
    }
    voice.release();
    voice.released = ++order_;
    send(v, PIN_GATE, t, 0.0);
}

void VoiceBank::send(int32_t v, VoiceOutput o, uint64_t t, double value) {
    PatchEvent e;
    e.time = t;
    e.kind = PatchEvent::Kind::Value;
    e.value = value;
    // Events are appended in call order with the times given.
    events(output(v, o)).push_back(e);
}

void VoiceBank::renderVoices(int32_t from, int32_t to) {
    if (to <= from) {
        return;
    }
    for (const int32_t index : awake_) {
        const auto v = static_cast<size_t>(index);
        if (!rendered_[v]) {
            continue;
        }
        Voice& voice = voices_[v];
        float* out = samplesOf(envelopes_, static_cast<int32_t>(v));
        const float gain = voice.gain;
        // The voice's noise floor, its gains included.
        const float floor = kSilent / std::max(gain, kSilent);
        const int32_t ended = voice.volume.render(out, from, to, gain, floor);
        // When the envelope ended inside this stretch, the active value falls at that sample.
        if (ended >= 0) {
            send(static_cast<int32_t>(v), PIN_ACTIVE, blockStart_ + static_cast<uint64_t>(ended),
                 0.0);
        }
        // Modulation renders after the envelope so that the LFO's volume gain can scale the
        // samples just written.
        renderModulation(v, out, from, to);
    }
}

void VoiceBank::renderModulation(size_t v, float* envelope, int32_t from, int32_t to) {
    Voice& voice = voices_[v];
    float* pitch = samplesOf(pitches_, static_cast<int32_t>(v));
    float* cutoff = samplesOf(cutoffs_, static_cast<int32_t>(v));
    const auto basePitch = static_cast<float>(pitchOf(voice));
    // A voice that went idle in this stretch still fills its streams to the stretch's end,
    // unmodulated.
    const bool modulated = !voice.idle();
    // The stretch is cut at control-period edges, where the sources step once by 32 samples and
    // hold the result. For example, with controlLeft 10, rendering 0..64 gives pieces of 10, 32
    // and 22.
    for (int32_t k = from; k < to;) {
        if (modulated && voice.controlLeft == 0) {
            voice.current = voice.step(kControlPeriod);
            voice.controlLeft = kControlPeriod;
        }
        const int32_t n = modulated ? std::min(to - k, voice.controlLeft) : to - k;
        const Voice::Modulation m = modulated ? voice.current : Voice::Modulation{};
        if (pitchRendered_[v]) {
            // The player scales what it is sent by the zone's scale tuning.
            const double scale = voice.plain || voice.zone.scale == 0.0 ? 1.0 : voice.zone.scale;
            // For example, 120 cents at scale 1 add 0.01 to the base pitch.
            const float value = voice.pitchStreams
                                    ? basePitch + static_cast<float>(m.pitchCents / 12000.0 / scale)
                                    : basePitch;
            std::fill(pitch + k, pitch + k + n, value);
        }
        if (cutoffRendered_[v]) {
            // A voice that is not filtered but has a cutoff buffer this block carries the open
            // cutoff.
            const double value =
                voice.filtered ? voice.cutoffCents + m.cutoffCents : Voice::kOpenCutoff;
            std::fill(cutoff + k, cutoff + k + n, static_cast<float>(value));
        }
        // The LFO's volume gain, never above 1, multiplies this piece of the envelope.
        if (m.volumeGain != 1.0f) {
            for (int32_t i = k; i < k + n; ++i) {
                envelope[i] *= m.volumeGain;
            }
        }
        if (modulated) {
            voice.controlLeft -= n;
        }
        k += n;
    }
}

} // namespace plughost::voice
