#include "host/voice/VoiceBank.h"

#include "host/midi/MidiMessage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plughost::voice {

using patch::blockOffset;
using patch::blockTime;
using patch::PatchEvent;
using patch::TimedInput;

namespace {

// Samples between two updates of a voice's modulation sources.
constexpr int32_t kControlPeriod = 32;
// The cutoff of an open filter, in absolute cents (19.9 kHz).
constexpr double kOpenCutoff = 13500.0;

float decibelsToGain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// The gains the player gives a mono layer at a pan of -500 (left) .. 500 (right).
double leftGainAt(double pan) {
    return std::sqrt(std::max(0.5 - pan * 0.001, 0.0));
}
double rightGainAt(double pan) {
    return std::sqrt(std::max(0.5 + pan * 0.001, 0.0));
}

// factor^1 .. factor^8.
void powersOf(float factor, std::array<float, 8>& powers) {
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
    while (to - k >= 8 && level * powers[7] > above) {
        const float scaled = level * gain;
        for (size_t j = 0; j < 8; ++j) {
            out[k + static_cast<int32_t>(j)] = scaled * powers[j];
        }
        level *= powers[7];
        k += 8;
    }
}

float stepFor(double seconds, double rate) {
    const double samples = seconds * rate;
    return samples >= 1.0 ? static_cast<float>(1.0 / samples) : 1.0f;
}

} // namespace

VoiceBank::VoiceBank(const VoiceBankOptions& options)
    : options_(options), attackStep_(stepFor(options.attackSeconds, options.sampleRate)),
      releaseStep_(stepFor(options.releaseSeconds, options.sampleRate)),
      channel_(options.generalMidi) {
    options_.voices = std::max(1, options_.voices);
    options_.blockSize = std::max(1, options_.blockSize);
    const auto n = static_cast<size_t>(options_.voices);
    voices_.resize(n);
    declareOutputs(options_.voices * PINS_PER_VOICE);
    envelopes_.assign(n * static_cast<size_t>(options_.blockSize), 0.0f);
    pitches_.assign(envelopes_.size(), 0.0f);
    cutoffs_.assign(envelopes_.size(), 0.0f);
    rendered_.assign(n, false);
    pitchRendered_.assign(n, false);
    cutoffRendered_.assign(n, false);
}

void VoiceBank::receive(int32_t input, const PatchEvent& event) {
    if (input != PIN_MIDI_IN && input != PIN_VOICE_ID_IN) {
        return;
    }
    pending_.insert(input, event);
}

bool VoiceBank::allIdle() const {
    return std::all_of(voices_.begin(), voices_.end(),
                       [](const Voice& v) { return v.stage == Stage::Idle; });
}

bool VoiceBank::idle(int32_t voice) const {
    return voice < 0 || static_cast<size_t>(voice) >= voices_.size() ||
           voices_[static_cast<size_t>(voice)].stage == Stage::Idle;
}

void VoiceBank::process(uint64_t blockStart, int32_t frames) {
    blockStart_ = blockStart;
    frames_ = std::clamp(frames, 1, options_.blockSize);
    clearOutputs();
    for (size_t v = 0; v < voices_.size(); ++v) {
        const Voice& voice = voices_[v];
        rendered_[v] = voice.stage != Stage::Idle;
        pitchRendered_[v] = rendered_[v] && voice.pitchStreams;
        cutoffRendered_[v] = rendered_[v] && voice.filtered;
    }
    const uint64_t end = blockStart + static_cast<uint64_t>(frames_);
    position_ = 0;
    for (const TimedInput& p : pending_.take(end)) {
        const int32_t at = blockOffset(p.event.time, blockStart);
        if (at > position_) {
            renderEnvelopes(position_, at);
            position_ = at;
        }
        handle(p, blockTime(blockStart, at));
    }
    renderEnvelopes(position_, frames_);

    int32_t sounding = 0;
    const auto block = [this](const std::vector<float>& samples, size_t v) {
        return std::span<const float>(samples.data() + v * static_cast<size_t>(options_.blockSize),
                                      static_cast<size_t>(frames_));
    };
    for (size_t v = 0; v < voices_.size(); ++v) {
        const auto voice = static_cast<int32_t>(v);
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
        // A new note's voice number: every other sounding voice hears it.
        const uint32_t about =
            options_.voiceNumbers != nullptr ? options_.voiceNumbers->takeReport(p.event.time) : 0;
        for (size_t v = 0; v < voices_.size(); ++v) {
            if (voices_[v].stage != Stage::Idle && voices_[v].serial != about) {
                send(static_cast<int32_t>(v), PIN_VOICE_ID, t, p.event.value);
            }
        }
        return;
    }
    if (p.event.kind != PatchEvent::Kind::Midi) {
        return;
    }
    const midi::MidiMessage m(p.event.message);
    switch (m.type()) {
    case midi::MessageType::NoteOn:
        if (m.isNoteOn()) {
            const NoteVoiceNumbers::Note note = options_.voiceNumbers != nullptr
                                                    ? options_.voiceNumbers->takeNote(p.event.time)
                                                    : NoteVoiceNumbers::Note{};
            noteOn(t, m.key(), m.velocity(), note.voiceNumber, note.id);
        } else {
            noteOff(t, m.key());
        }
        break;
    case midi::MessageType::NoteOff:
        noteOff(t, m.key());
        break;
    case midi::MessageType::PitchWheel:
        follow(t, channel_.pitchWheel(m.wheel()));
        break;
    case midi::MessageType::Controller:
        follow(t, channel_.controller(m.controller(), m.value()));
        break;
    default:
        break;
    }
}

void VoiceBank::follow(uint64_t t, uint32_t changes) {
    if ((changes & ChannelState::FOLLOW_HOLD_RELEASED) != 0) {
        releaseSustained(t);
    }
    if ((changes & ChannelState::FOLLOW_PITCH) != 0) {
        sendPitches(t);
    }
    if ((changes & ChannelState::FOLLOW_VIBRATO) != 0) {
        for (Voice& voice : voices_) {
            // A note whose pitch did not stream yet starts to now that the wheel adds vibrato.
            voice.pitchStreams = voice.pitchStreams ||
                                 (voice.soundfont && voice.stage != Stage::Idle &&
                                  voice.modulation.modulatesPitch(channel_.vibratoExtraCents()));
        }
    }
    for (size_t v = 0; v < voices_.size(); ++v) {
        if ((changes & ChannelState::FOLLOW_PAN) != 0 && voices_[v].stage != Stage::Idle) {
            sendPan(t, static_cast<int32_t>(v));
        }
        if ((changes & ChannelState::FOLLOW_NOTES_OFF) != 0 && voices_[v].gate) {
            release(t, static_cast<int32_t>(v));
        }
    }
}

void VoiceBank::releaseSustained(uint64_t t) {
    for (size_t v = 0; v < voices_.size(); ++v) {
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
        if (voices_[v].stage == Stage::Idle) {
            return static_cast<int32_t>(v);
        }
    }
    for (size_t v = 0; v < voices_.size(); ++v) {
        const Voice& c = voices_[v];
        if (!c.gate && (best < 0 || c.released < voices_[static_cast<size_t>(best)].released)) {
            best = static_cast<int32_t>(v);
        }
    }
    if (best >= 0) {
        return best;
    }
    best = 0;
    for (size_t v = 1; v < voices_.size(); ++v) {
        if (voices_[v].started < voices_[static_cast<size_t>(best)].started) {
            best = static_cast<int32_t>(v);
        }
    }
    return best;
}

void VoiceBank::noteOn(uint64_t t, int32_t key, int32_t velocity, double voiceNumber,
                       uint32_t serial) {
    const int32_t v = chooseVoice();
    Voice& voice = voices_[static_cast<size_t>(v)];
    if (voice.stage == Stage::Idle) {
        send(v, PIN_ACTIVE, t, 1.0);
        if (!rendered_[static_cast<size_t>(v)]) {
            float* out = envelopes_.data() +
                         static_cast<size_t>(v) * static_cast<size_t>(options_.blockSize);
            std::fill(out, out + position_, 0.0f);
            rendered_[static_cast<size_t>(v)] = true;
        }
    }
    if (voice.gate) {
        // Taking a held voice: the gate must fall before it can rise again.
        send(v, PIN_GATE, t, 0.0);
        t = std::min(t + 1, blockStart_ + static_cast<uint64_t>(frames_) - 1);
    }
    voice.gate = true;
    voice.sustained = false;
    voice.serial = serial;
    voice.started = ++order_;
    voice.stage = Stage::Attack;
    voice.soundfont = false;
    voice.velocityGain = channel_.velocityGain(velocity);
    std::optional<NoteVoicing> voicing;
    if (options_.voicingFor) {
        voicing = options_.voicingFor(key, velocity, t);
    }
    // The pitch and cutoff outputs hold the old note's values up to the new note.
    const double oldPitch = channel_.pitchOf(voice.key);
    voice.key = key;
    if (voicing) {
        startEnvelope(voice, voicing->volume);
        startVoicing(t, v, *voicing, velocity);
    } else {
        voice.pitchStreams = false;
        voice.filtered = false;
        voice.monoPans.clear();
    }
    const auto block = static_cast<size_t>(v) * static_cast<size_t>(options_.blockSize);
    if (voice.pitchStreams && !pitchRendered_[static_cast<size_t>(v)]) {
        std::fill_n(pitches_.begin() + static_cast<ptrdiff_t>(block), position_,
                    static_cast<float>(oldPitch));
        pitchRendered_[static_cast<size_t>(v)] = true;
    }
    if (voice.filtered && !cutoffRendered_[static_cast<size_t>(v)]) {
        std::fill_n(cutoffs_.begin() + static_cast<ptrdiff_t>(block), position_,
                    static_cast<float>(kOpenCutoff));
        cutoffRendered_[static_cast<size_t>(v)] = true;
    }
    if (channel_.generalMidi()) {
        sendPan(t, v);
    }
    ++notes_;
    send(v, PIN_VOICE_ID, t, voiceNumber);
    send(v, PIN_PITCH, t, channel_.pitchOf(key));
    send(v, PIN_VELOCITY, t, velocity / 127.0);
    send(v, PIN_GATE, t, 1.0);
}

void VoiceBank::startEnvelope(Voice& voice, const VolumeEnvelope& e) {
    const double rate = options_.sampleRate;
    const auto samples = [rate](double seconds) {
        return static_cast<int64_t>(std::llround(std::max(0.0, seconds) * rate));
    };
    // 96 dB over `seconds`, as a factor per sample.
    const auto fall = [rate](double seconds) {
        const double n = std::max(1.0, seconds * rate);
        return static_cast<float>(std::pow(10.0, -96.0 / 20.0 / n));
    };
    voice.soundfont = true;
    // A voice taken over while it still sounds rises from where it is, without a delay.
    voice.stageLeft = voice.level > 0.0f ? 0 : samples(e.delay);
    voice.stage = voice.stageLeft > 0 ? Stage::Delay : Stage::Attack;
    voice.attackStep = static_cast<float>(1.0 / std::max(1.0, e.attack * rate));
    voice.holdSamples = samples(e.hold);
    voice.decayFactor = fall(e.decay);
    powersOf(voice.decayFactor, voice.decayPowers);
    voice.sustainLevel = static_cast<float>(std::pow(10.0, -std::max(0.0, e.sustainDb) / 20.0));
    voice.releaseFactor = fall(e.release);
    powersOf(voice.releaseFactor, voice.releasePowers);
}

void VoiceBank::startVoicing(uint64_t t, int32_t v, const NoteVoicing& voicing, int32_t velocity) {
    Voice& voice = voices_[static_cast<size_t>(v)];
    voice.velocityGain *= decibelsToGain(-voicing.attenuationDb);
    voice.modulation.start(voicing, options_.sampleRate);
    voice.controlLeft = 0;
    voice.pitchStreams = voice.modulation.modulatesPitch(channel_.vibratoExtraCents());
    // The default modulator of the note-on velocity: the cutoff falls by up to 2400 cents as
    // the velocity falls (negative, linear, unipolar).
    voice.cutoffCents = voicing.cutoffCents - 2400.0 * (1.0 - velocity / 128.0);
    voice.filtered = voice.cutoffCents < kOpenCutoff || voicing.resonanceDb > 0.0 ||
                     voice.modulation.modulatesCutoff();
    if (voice.filtered) {
        send(v, PIN_RESONANCE, t, voicing.resonanceDb);
    }
    voice.monoPans.clear();
    if (!voicing.stereoLayers) {
        voice.monoPans = voicing.monoPans;
    }
}

void VoiceBank::sendPan(uint64_t t, int32_t v) {
    const Voice& voice = voices_[static_cast<size_t>(v)];
    const double shift = channel_.panShift();
    double left = 1.0, right = 1.0;
    double leftBefore = 0.0, rightBefore = 0.0, leftAfter = 0.0, rightAfter = 0.0;
    for (const double pan : voice.monoPans) {
        const double moved = std::clamp(pan + shift, -500.0, 500.0);
        leftBefore += leftGainAt(pan);
        rightBefore += rightGainAt(pan);
        leftAfter += leftGainAt(moved);
        rightAfter += rightGainAt(moved);
    }
    // A side the layers do not reach at all stays as it is.
    if (leftBefore > 0.0) {
        left = leftAfter / leftBefore;
    }
    if (rightBefore > 0.0) {
        right = rightAfter / rightBefore;
    }
    send(v, PIN_PAN_LEFT, t, left);
    send(v, PIN_PAN_RIGHT, t, right);
}

void VoiceBank::sendPitches(uint64_t t) {
    for (size_t v = 0; v < voices_.size(); ++v) {
        if (voices_[v].stage != Stage::Idle) {
            send(static_cast<int32_t>(v), PIN_PITCH, t, channel_.pitchOf(voices_[v].key));
        }
    }
}

void VoiceBank::noteOff(uint64_t t, int32_t key) {
    // Every held voice of that key: a key that was struck twice must not stay stuck.
    for (size_t v = 0; v < voices_.size(); ++v) {
        Voice& voice = voices_[v];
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

void VoiceBank::release(uint64_t t, int32_t v) {
    Voice& voice = voices_[static_cast<size_t>(v)];
    voice.gate = false;
    voice.sustained = false;
    voice.released = ++order_;
    if (voice.stage != Stage::Idle) {
        voice.stage = Stage::Release;
    }
    if (voice.soundfont) {
        voice.modulation.release();
    }
    send(v, PIN_GATE, t, 0.0);
}

void VoiceBank::send(int32_t v, VoiceOutput o, uint64_t t, double value) {
    PatchEvent e;
    e.time = t;
    e.kind = PatchEvent::Kind::Value;
    e.value = value;
    events(output(v, o)).push_back(e);
}

void VoiceBank::renderEnvelopes(int32_t from, int32_t to) {
    if (to <= from) {
        return;
    }
    const auto block = static_cast<size_t>(options_.blockSize);
    for (size_t v = 0; v < voices_.size(); ++v) {
        Voice& voice = voices_[v];
        if (!rendered_[v]) {
            continue;
        }
        float* out = envelopes_.data() + v * block;
        float level = voice.level;
        int32_t k = from;
        const float gain = voice.velocityGain * channel_.gain();
        // A voice 96 dB below full scale counts as silent, its gains included, as a
        // synthesizer's noise floor does.
        constexpr float kSilent = 1.5848932e-5f;
        const float floor = kSilent / std::max(gain, kSilent);
        if (voice.stage == Stage::Delay) {
            for (; k < to && voice.stageLeft > 0; ++k, --voice.stageLeft) {
                out[k] = 0.0f;
            }
            if (voice.stageLeft == 0) {
                voice.stage = Stage::Attack;
            }
        }
        if (voice.stage == Stage::Attack) {
            const float step = voice.soundfont ? voice.attackStep : attackStep_;
            for (; k < to && level < 1.0f; ++k) {
                level = std::min(1.0f, level + step);
                out[k] = level * gain;
            }
            if (level >= 1.0f) {
                voice.stage = voice.soundfont ? Stage::Hold : Stage::Sustain;
                voice.stageLeft = voice.holdSamples;
            }
        }
        if (voice.stage == Stage::Hold) {
            for (; k < to && voice.stageLeft > 0; ++k, --voice.stageLeft) {
                out[k] = level * gain;
            }
            if (voice.stageLeft == 0) {
                voice.stage = Stage::Decay;
            }
        }
        if (voice.stage == Stage::Decay) {
            fallInGroups(voice.decayPowers, voice.sustainLevel, gain, out, k, to, level);
            for (; k < to && level > voice.sustainLevel; ++k) {
                level = std::max(voice.sustainLevel, level * voice.decayFactor);
                out[k] = level * gain;
            }
            if (level <= voice.sustainLevel) {
                voice.stage = Stage::Sustain;
            }
        }
        if (voice.stage == Stage::Sustain) {
            if (!voice.soundfont) {
                level = 1.0f;
            }
            if (voice.soundfont && level <= floor) {
                // Sustained below the floor: the voice is silent for good and ends here.
                level = 0.0f;
                voice.stage = Stage::Release;
            } else {
                std::fill(out + k, out + to, level * gain);
                k = to;
            }
        }
        if (voice.stage == Stage::Release) {
            if (voice.soundfont) {
                fallInGroups(voice.releasePowers, floor, gain, out, k, to, level);
            }
            for (; k < to && level > 0.0f; ++k) {
                level =
                    voice.soundfont
                        ? (level * voice.releaseFactor > floor ? level * voice.releaseFactor : 0.0f)
                        : std::max(0.0f, level - releaseStep_);
                out[k] = level * gain;
            }
            if (level <= 0.0f) {
                voice.stage = Stage::Idle;
                send(static_cast<int32_t>(v), PIN_ACTIVE, blockStart_ + static_cast<uint64_t>(k),
                     0.0);
            }
        }
        std::fill(out + k, out + to, 0.0f); // idle for the rest of the stretch
        voice.level = level;
        if (voice.soundfont || pitchRendered_[v] || cutoffRendered_[v]) {
            renderModulation(v, out, from, to);
        }
    }
}

void VoiceBank::renderModulation(size_t v, float* envelope, int32_t from, int32_t to) {
    Voice& voice = voices_[v];
    const size_t first = v * static_cast<size_t>(options_.blockSize);
    float* pitch = pitches_.data() + first;
    float* cutoff = cutoffs_.data() + first;
    const auto basePitch = static_cast<float>(channel_.pitchOf(voice.key));
    const bool modulated = voice.soundfont && voice.stage != Stage::Idle;
    for (int32_t k = from; k < to;) {
        if (modulated && voice.controlLeft == 0) {
            voice.current = voice.modulation.step(kControlPeriod, channel_.vibratoExtraCents());
            voice.controlLeft = kControlPeriod;
        }
        const int32_t n = modulated ? std::min(to - k, voice.controlLeft) : to - k;
        const VoiceModulation::Values m = modulated ? voice.current : VoiceModulation::Values{};
        if (pitchRendered_[v]) {
            const float value = voice.pitchStreams
                                    ? basePitch + static_cast<float>(m.pitchCents / 12000.0)
                                    : basePitch;
            std::fill(pitch + k, pitch + k + n, value);
        }
        if (cutoffRendered_[v]) {
            const double value = voice.filtered ? voice.cutoffCents + m.cutoffCents : kOpenCutoff;
            std::fill(cutoff + k, cutoff + k + n, static_cast<float>(value));
        }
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
