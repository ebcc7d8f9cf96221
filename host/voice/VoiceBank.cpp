#include "host/voice/VoiceBank.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plughost::voice {

using patch::blockOffset;
using patch::blockTime;
using patch::PatchEvent;
using patch::TimedInput;

namespace {

constexpr uint32_t kNoteOff = 0x80;
constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kController = 0xB0;
constexpr uint32_t kPitchWheel = 0xE0;
constexpr int32_t kDataEntry = 6;
constexpr int32_t kDataEntryFine = 38;
constexpr int32_t kParameterFine = 100; // registered parameter number, low 7 bits
constexpr int32_t kParameter = 101;     // and high 7 bits
constexpr int32_t kVolume = 7;
constexpr int32_t kExpression = 11;
constexpr int32_t kHoldPedal = 64;
constexpr int32_t kResetAllControllers = 121;
constexpr int32_t kAllSoundOff = 120;
constexpr int32_t kAllNotesOff = 123;
constexpr int32_t kModulationWheel = 1;
constexpr int32_t kPan = 10;
// Samples between two updates of a voice's modulation sources.
constexpr int32_t kControlPeriod = 32;
// The cutoff of an open filter, in absolute cents (19.9 kHz).
constexpr double kOpenCutoff = 13500.0;

// The SoundFont 2.04 default modulators' attenuation for a 7-bit value: the negative concave
// curve over 960 cB is -400 log10(value / 127) cB, at most 960; as an amplitude, (value / 127)^2
// down to -96 dB.
float concaveGain(int32_t value) {
    const double ratio = static_cast<double>(value) / 127.0;
    return static_cast<float>(std::max(ratio * ratio, std::pow(10.0, -960.0 / 200.0)));
}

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
      releaseStep_(stepFor(options.releaseSeconds, options.sampleRate)) {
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
    updateChannelGain();
}

void VoiceBank::updateChannelGain() {
    channelGain_ = options_.generalMidi ? concaveGain(volume_) * concaveGain(expression_) : 1.0f;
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
        for (size_t v = 0; v < voices_.size(); ++v) {
            if (voices_[v].stage != Stage::Idle && voices_[v].serial != p.event.serial) {
                send(static_cast<int32_t>(v), PIN_VOICE_ID, t, p.event.value);
            }
        }
        return;
    }
    if (p.event.kind != PatchEvent::Kind::Midi) {
        return;
    }
    const uint32_t m = p.event.message;
    const uint32_t status = m & 0xF0;
    const auto data1 = static_cast<int32_t>((m >> 8) & 0x7F);
    const auto data2 = static_cast<int32_t>((m >> 16) & 0x7F);
    if (status == kNoteOn && data2 > 0) {
        noteOn(t, data1, data2, p.event.voiceNumber, p.event.serial);
    } else if (status == kNoteOff || status == kNoteOn) {
        noteOff(t, data1);
    } else if (status == kPitchWheel && options_.generalMidi) {
        wheel_ = data1 | data2 << 7;
        sendPitches(t);
    } else if (status == kController && (data1 == kParameter || data1 == kParameterFine)) {
        (data1 == kParameter ? parameterMsb_ : parameterLsb_) = data2;
    } else if (status == kController && (data1 == kDataEntry || data1 == kDataEntryFine)) {
        if (parameterMsb_ == 0 && parameterLsb_ == 0) { // pitch bend range
            (data1 == kDataEntry ? bendSemitones_ : bendCents_) = data2;
        }
    } else if (status == kController &&
               (data1 == kVolume || data1 == kExpression || data1 == kResetAllControllers)) {
        // Voices already sounding follow from this sample on (the envelope is rendered up to it).
        if (data1 == kVolume) {
            volume_ = data2;
        } else {
            expression_ = data1 == kExpression ? data2 : 127; // a reset leaves the volume
        }
        if (data1 == kResetAllControllers) {
            parameterMsb_ = parameterLsb_ = 127;
            modulationWheel_ = 0;
            releaseSustained(t);
            if (wheel_ != 8192) {
                wheel_ = 8192;
                if (options_.generalMidi) {
                    sendPitches(t);
                }
            }
        }
        updateChannelGain();
    } else if (status == kController && data1 == kHoldPedal) {
        if (data2 >= 64) {
            pedal_ = true;
        } else {
            releaseSustained(t);
        }
    } else if (status == kController && data1 == kModulationWheel) {
        modulationWheel_ = data2;
        for (Voice& voice : voices_) {
            // A note whose pitch did not stream yet starts to now that the wheel adds vibrato.
            voice.pitchStreams =
                voice.pitchStreams || (voice.soundfont && voice.stage != Stage::Idle &&
                                       voice.modulation.modulatesPitch(vibratoExtraCents()));
        }
    } else if (status == kController && data1 == kPan && options_.generalMidi) {
        pan_ = data2;
        for (size_t v = 0; v < voices_.size(); ++v) {
            if (voices_[v].stage != Stage::Idle) {
                sendPan(t, static_cast<int32_t>(v));
            }
        }
    } else if (status == kController && (data1 == kAllNotesOff || data1 == kAllSoundOff)) {
        for (size_t v = 0; v < voices_.size(); ++v) {
            if (voices_[v].gate) {
                release(t, static_cast<int32_t>(v));
            }
        }
    }
}

void VoiceBank::releaseSustained(uint64_t t) {
    pedal_ = false;
    for (size_t v = 0; v < voices_.size(); ++v) {
        if (voices_[v].sustained) {
            release(t, static_cast<int32_t>(v));
        }
    }
}

double VoiceBank::vibratoExtraCents() const {
    // The default modulator of the modulation wheel: up to 50 cents of vibrato depth.
    return 50.0 * modulationWheel_ / 128.0;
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
    voice.velocityGain = options_.generalMidi ? concaveGain(velocity) : 1.0f;
    std::optional<NoteVoicing> voicing;
    if (options_.voicingFor) {
        voicing = options_.voicingFor(key, velocity, t);
    }
    // The pitch and cutoff outputs hold the old note's values up to the new note.
    const double oldPitch = pitchOf(voice.key);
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
    if (options_.generalMidi) {
        sendPan(t, v);
    }
    ++notes_;
    send(v, PIN_VOICE_ID, t, voiceNumber);
    send(v, PIN_PITCH, t, pitchOf(key));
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
    voice.pitchStreams = voice.modulation.modulatesPitch(vibratoExtraCents());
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
    // The default modulator of CC10 moves a mono layer's pan by up to half the width each way
    // (bipolar, 500 units of 0.1 %), so that 0 and 127 reach the sides as General MIDI has it.
    const double shift = (pan_ - 64) / 64.0 * 500.0;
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

double VoiceBank::pitchOf(int32_t key) const {
    const double bend = options_.generalMidi
                            ? (wheel_ - 8192) / 8192.0 * (bendSemitones_ + bendCents_ / 100.0)
                            : 0.0; // semitones
    return 0.5 + (key - 69 + bend) / 120.0;
}

void VoiceBank::sendPitches(uint64_t t) {
    for (size_t v = 0; v < voices_.size(); ++v) {
        if (voices_[v].stage != Stage::Idle) {
            send(static_cast<int32_t>(v), PIN_PITCH, t, pitchOf(voices_[v].key));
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
        if (pedal_) {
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
        const float gain = voice.velocityGain * channelGain_;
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
    const auto basePitch = static_cast<float>(pitchOf(voice.key));
    const bool modulated = voice.soundfont && voice.stage != Stage::Idle;
    for (int32_t k = from; k < to;) {
        if (modulated && voice.controlLeft == 0) {
            voice.current = voice.modulation.step(kControlPeriod, vibratoExtraCents());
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
