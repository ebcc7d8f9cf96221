// The host's MIDI-to-voltage voices: what a note becomes on a voice's outputs, the envelope that
// ends a voice, and who hears a new voice number.
#include "host/voice/VoiceBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using plughost::patch::PatchEvent;
using plughost::voice::NoteVoiceNumbers;
using plughost::voice::VoiceBank;
using plughost::voice::VoiceBankOptions;

PatchEvent midi(uint64_t t, uint32_t status, int key, int velocity) {
    PatchEvent e;
    e.time = t;
    e.kind = PatchEvent::Kind::Midi;
    e.message = status | uint32_t(key) << 8 | uint32_t(velocity) << 16;
    return e;
}

VoiceBankOptions options(int voices, double release = 0.01) {
    VoiceBankOptions o;
    o.voices = voices;
    o.blockSize = 64;
    o.sampleRate = 1000.0; // one sample a millisecond keeps the arithmetic readable
    o.attackSeconds = 0.004;
    o.releaseSeconds = release;
    return o;
}

// A bank and the side of the polyphony control that feeds it: a note-on with the voice number the
// control gave it (note `serial`), and a voice-number report belonging to the note `serial`.
struct Fed {
    NoteVoiceNumbers numbers;
    VoiceBank bank;
    explicit Fed(VoiceBankOptions o) : bank(withNumbers(o, numbers)) {}
    static VoiceBankOptions withNumbers(VoiceBankOptions o, NoteVoiceNumbers& numbers) {
        o.voiceNumbers = &numbers;
        return o;
    }
    void noteOn(uint64_t t, int key, int velocity, double voiceId, uint32_t serial) {
        numbers.noteSent(t, NoteVoiceNumbers::Note{serial, voiceId});
        bank.receive(VoiceBank::PIN_MIDI_IN, midi(t, 0x90, key, velocity));
    }
    void report(uint64_t t, double v, uint32_t serial) {
        numbers.reportSent(t, serial);
        PatchEvent e;
        e.time = t;
        e.value = v;
        bank.receive(VoiceBank::PIN_VOICE_ID_IN, e);
    }
};

double lastValue(const VoiceBank& bank, int voice, VoiceBank::VoiceOutput o) {
    const auto sent = bank.sent(VoiceBank::output(voice, o));
    return sent.empty() ? NAN : sent.back().value;
}

TEST(VoiceBank, NoteBecomesGatePitchAndVelocity) {
    struct Case {
        int key;
        int velocity;
        double pitch;
        double level;
    };
    for (const Case c : {Case{69, 127, 0.5, 1.0}, Case{81, 64, 0.6, 64 / 127.0},
                         Case{57, 1, 0.4, 1 / 127.0}, Case{60, 100, 0.425, 100 / 127.0}}) {
        Fed fed(options(2));
        VoiceBank& bank = fed.bank;
        fed.noteOn(10, c.key, c.velocity, 1, 1);
        bank.process(0, 64);
        EXPECT_DOUBLE_EQ(lastValue(bank, 0, VoiceBank::PIN_PITCH), c.pitch) << c.key;
        EXPECT_DOUBLE_EQ(lastValue(bank, 0, VoiceBank::PIN_VELOCITY), c.level) << c.key;
        EXPECT_EQ(lastValue(bank, 0, VoiceBank::PIN_GATE), 1.0);
        EXPECT_EQ(bank.sent(VoiceBank::output(0, VoiceBank::PIN_GATE))[0].time, 10u);
        EXPECT_TRUE(bank.sent(VoiceBank::output(1, VoiceBank::PIN_GATE)).empty());
    }
}

TEST(VoiceBank, EnvelopeRisesHoldsReleasesAndEndsTheVoice) {
    Fed fed(options(1, 0.010));
    VoiceBank& bank = fed.bank; // release: 10 samples from full level
    fed.noteOn(0, 60, 100, 1, 1);
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(20, 0x80, 60, 64));
    bank.process(0, 64);
    const auto env = bank.audio(VoiceBank::output(0, VoiceBank::PIN_ENVELOPE));
    ASSERT_EQ(env.size(), 64u);
    EXPECT_FLOAT_EQ(env[0], 0.25f); // 4-sample attack
    EXPECT_FLOAT_EQ(env[3], 1.0f);
    EXPECT_FLOAT_EQ(env[19], 1.0f);
    EXPECT_NEAR(env[24], 0.5f, 1e-6f);
    EXPECT_EQ(env[29], 0.0f);
    EXPECT_EQ(env[63], 0.0f);
    const auto active = bank.sent(VoiceBank::output(0, VoiceBank::PIN_ACTIVE));
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].value, 1.0);
    EXPECT_EQ(active[1].value, 0.0);
    EXPECT_EQ(active[1].time, 30u);
    EXPECT_TRUE(bank.allIdle());
    bank.process(64, 64);
    EXPECT_TRUE(bank.audio(VoiceBank::output(0, VoiceBank::PIN_ENVELOPE)).empty()); // suspended
}

TEST(VoiceBank, HoldPedalKeepsTheGateUntilReleased) {
    Fed fed(options(1));
    VoiceBank& bank = fed.bank;
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(0, 0xB0, 64, 127));
    fed.noteOn(1, 60, 100, 1, 1);
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(5, 0x80, 60, 64));
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(30, 0xB0, 64, 0));
    bank.process(0, 64);
    const auto gate = bank.sent(VoiceBank::output(0, VoiceBank::PIN_GATE));
    ASSERT_EQ(gate.size(), 2u);
    EXPECT_EQ(gate[1].value, 0.0);
    EXPECT_EQ(gate[1].time, 30u);
}

TEST(VoiceBank, NewVoiceNumberReachesEveryOtherSoundingVoice) {
    Fed fed(options(4));
    VoiceBank& bank = fed.bank;
    fed.noteOn(0, 60, 100, 1, 1);
    fed.report(3, 1, 1);
    fed.noteOn(10, 64, 100, 2, 2);
    fed.report(13, 2, 2);
    bank.process(0, 64);
    // Each voice stands at its own number from its note-on...
    const auto first = bank.sent(VoiceBank::output(0, VoiceBank::PIN_VOICE_ID));
    const auto second = bank.sent(VoiceBank::output(1, VoiceBank::PIN_VOICE_ID));
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].value, 1.0);
    EXPECT_EQ(first[0].time, 0u);
    EXPECT_EQ(second[0].value, 2.0);
    EXPECT_EQ(second[0].time, 10u);
    // ...does not hear its own number again, and hears the later note's at its report time.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].value, 2.0);
    EXPECT_EQ(first[1].time, 13u);
    // Idle voices hear nothing.
    EXPECT_TRUE(bank.sent(VoiceBank::output(2, VoiceBank::PIN_VOICE_ID)).empty());
}

TEST(VoiceBank, KeyStruckTwiceIsReleasedByOneNoteOff) {
    Fed fed(options(3));
    VoiceBank& bank = fed.bank;
    fed.noteOn(0, 60, 100, 1, 1);
    fed.noteOn(5, 60, 100, 2, 2);
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(9, 0x90, 60, 0)); // note-on, velocity 0: off
    bank.process(0, 64);
    for (int v : {0, 1}) {
        EXPECT_EQ(lastValue(bank, v, VoiceBank::PIN_GATE), 0.0) << v;
    }
    EXPECT_EQ(bank.notes(), 2);
    EXPECT_EQ(bank.maxSounding(), 2);
}

} // namespace

namespace {

TEST(VoiceBank, EffectSendsGoOutAtTheNoteOnAndWhenTheirControllerMoves) {
    // The host's own voice, with the default modulators: CC91 and CC93 send up to 200 (0.1 %), in
    // 128ths of it by the controller's value.
    VoiceBankOptions o = options(2);
    o.generalMidi = true;
    Fed fed(o);
    VoiceBank& bank = fed.bank;
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(0, 0xB0, 91, 127));
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(0, 0xB0, 93, 0));
    fed.noteOn(5, 60, 100, 1, 1);
    bank.process(0, 64);
    const auto reverb = [&bank] {
        return bank.sent(VoiceBank::output(0, VoiceBank::PIN_REVERB_SEND));
    };
    const auto chorus = [&bank] {
        return bank.sent(VoiceBank::output(0, VoiceBank::PIN_CHORUS_SEND));
    };
    ASSERT_EQ(reverb().size(), 1u);
    EXPECT_EQ(reverb()[0].time, 5u);
    EXPECT_NEAR(reverb()[0].value, 0.2 * 127.0 / 128.0, 1e-9);
    ASSERT_EQ(chorus().size(), 1u);
    EXPECT_EQ(chorus()[0].value, 0.0);
    // CC93 moves: the chorus send follows at its time, the reverb send is not sent again; a
    // controller that moves neither sends nothing.
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(70, 0xB0, 93, 64));
    bank.receive(VoiceBank::PIN_MIDI_IN, midi(80, 0xB0, 7, 90));
    bank.process(64, 64);
    EXPECT_TRUE(reverb().empty());
    ASSERT_EQ(chorus().size(), 1u);
    EXPECT_EQ(chorus()[0].time, 70u);
    EXPECT_NEAR(chorus()[0].value, 0.1, 1e-9);
}

} // namespace
