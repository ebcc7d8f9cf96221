// A channel's MIDI rules as its notes' default modulators read them: the gain curve of volume,
// expression and velocity, the pitch wheel over the range registered parameter 0 sets, the hold
// pedal, the modulation wheel's and the channel pressure's vibrato, the pan, reset all
// controllers, and what each message asks of the sounding voices.
#include "host/voice/ChannelState.h"
#include "host/voice/Modulators.h"

#include "sf2/Generators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plughost::voice::ChannelState;
using plughost::voice::defaultModulators;
using plughost::voice::ModulatorSet;
using namespace sf2;

// What the default modulators add to each generator for a note of the channel.
std::array<double, kGeneratorCount> modulated(const ChannelState& channel, int key = 60,
                                              int velocity = 127) {
    static const std::vector<Modulator> none;
    static const ModulatorSet defaults =
        ModulatorSet::merged(defaultModulators(), nullptr, none, nullptr, none);
    std::array<double, kGeneratorCount> out{};
    defaults.apply(channel.inputsFor(key, velocity), out);
    return out;
}

// The gain of the note's attenuation, and the concave curve's gain for a 7-bit value.
double gainOf(const ChannelState& channel, int velocity = 127) {
    return std::pow(10.0, -modulated(channel, 60, velocity)[GEN_INITIAL_ATTENUATION] / 200.0);
}
double curve(int value) {
    return std::max(std::pow(value / 127.0, 2.0), std::pow(10.0, -96.0 / 20.0));
}
// The wheel's bend, in semitones.
double bendOf(const ChannelState& channel) {
    return modulated(channel)[GEN_FINE_TUNE] / 100.0;
}

TEST(ChannelState, VolumeExpressionAndVelocityFollowTheConcaveCurve) {
    ChannelState channel(true);
    EXPECT_NEAR(gainOf(channel), curve(100), 1e-9); // volume 100, expression 127 at the start
    struct Case {
        int volume;
        int expression;
    };
    for (const Case c : {Case{127, 127}, Case{64, 127}, Case{127, 32}, Case{90, 45}}) {
        EXPECT_EQ(channel.controller(7, c.volume), ChannelState::FOLLOW_SOURCE);
        EXPECT_EQ(channel.changed().index, 7);
        EXPECT_EQ(channel.controller(11, c.expression), ChannelState::FOLLOW_SOURCE);
        EXPECT_EQ(channel.changed().index, 11);
        EXPECT_NEAR(gainOf(channel), curve(c.volume) * curve(c.expression), 1e-9) << c.volume;
    }
    channel.controller(7, 127);
    channel.controller(11, 127);
    for (const int velocity : {1, 64, 100, 127}) {
        EXPECT_NEAR(gainOf(channel, velocity), curve(velocity), 1e-9) << velocity;
    }
}

TEST(ChannelState, TheWheelBendsOverTheRangeOfRegisteredParameterZero) {
    ChannelState channel(true);
    EXPECT_DOUBLE_EQ(ChannelState::pitchOf(69), 0.5);
    EXPECT_DOUBLE_EQ(ChannelState::pitchOf(81), 0.6);
    EXPECT_EQ(channel.pitchWheel(16383), ChannelState::FOLLOW_SOURCE);
    EXPECT_NEAR(bendOf(channel), 2.0 * 8191 / 8192, 1e-9); // 2 semitones
    EXPECT_EQ(channel.pitchWheel(0), ChannelState::FOLLOW_SOURCE);
    EXPECT_NEAR(bendOf(channel), -2.0, 1e-9);
    // Data entry reaches the range only while registered parameter 0 is selected.
    channel.controller(6, 12);
    EXPECT_NEAR(bendOf(channel), -2.0, 1e-9);
    channel.controller(101, 0);
    channel.controller(100, 0);
    EXPECT_EQ(channel.controller(6, 12), ChannelState::FOLLOW_SOURCE);
    channel.controller(38, 50);
    EXPECT_NEAR(bendOf(channel), -12.5, 1e-9);
    channel.controller(100,
                       5); // another parameter (one the host reads no data for): the range stays
    EXPECT_EQ(channel.controller(6, 1), ChannelState::FOLLOW_NOTHING);
    EXPECT_NEAR(bendOf(channel), -12.5, 1e-9);
    // Without General MIDI the channel has no wheel.
    ChannelState plain(false);
    EXPECT_EQ(plain.pitchWheel(0), ChannelState::FOLLOW_NOTHING);
    EXPECT_EQ(plain.inputsFor(60, 100).pitchWheel, 8192);
}

TEST(ChannelState, PedalVibratoPanAndNotesOffAskTheVoicesToFollow) {
    ChannelState channel(true);
    EXPECT_EQ(channel.controller(64, 64), ChannelState::FOLLOW_SOURCE);
    EXPECT_TRUE(channel.holdPedal());
    EXPECT_EQ(channel.controller(64, 63),
              ChannelState::FOLLOW_SOURCE | ChannelState::FOLLOW_HOLD_RELEASED);
    EXPECT_FALSE(channel.holdPedal());
    EXPECT_EQ(channel.controller(1, 64), ChannelState::FOLLOW_SOURCE);
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_VIB_LFO_TO_PITCH], 25.0);
    EXPECT_EQ(channel.channelPressure(32), ChannelState::FOLLOW_SOURCE);
    EXPECT_FALSE(channel.changed().controller);
    EXPECT_EQ(channel.changed().index, 13);
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_VIB_LFO_TO_PITCH], 25.0 + 12.5);
    EXPECT_EQ(channel.keyPressure(61, 90), ChannelState::FOLLOW_SOURCE);
    EXPECT_EQ(channel.changed().key, 61);
    EXPECT_EQ(channel.inputsFor(61, 1).polyPressure, 90);
    EXPECT_EQ(channel.inputsFor(60, 1).polyPressure, 0);
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_PAN], 0.0);
    channel.controller(10, 0);
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_PAN], -500.0);
    channel.controller(10, 127);
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_PAN], 63.0 / 64.0 * 500.0);
    EXPECT_EQ(channel.controller(123, 0), ChannelState::FOLLOW_NOTES_OFF);
    EXPECT_EQ(channel.controller(120, 0), ChannelState::FOLLOW_NOTES_OFF);
    // Without General MIDI the pressures are ignored; the pedal still acts.
    ChannelState plain(false);
    EXPECT_EQ(plain.channelPressure(100), ChannelState::FOLLOW_NOTHING);
    EXPECT_EQ(plain.controller(64, 100), ChannelState::FOLLOW_SOURCE);
    EXPECT_EQ(plain.controller(64, 0),
              ChannelState::FOLLOW_SOURCE | ChannelState::FOLLOW_HOLD_RELEASED);
}

TEST(ChannelState, ResetAllControllersKeepsVolumePanAndRange) {
    ChannelState channel(true);
    channel.controller(101, 0);
    channel.controller(100, 0);
    channel.controller(6, 7);
    channel.controller(7, 90);
    channel.controller(11, 30);
    channel.controller(10, 20);
    channel.controller(1, 100);
    channel.controller(64, 127);
    channel.channelPressure(50);
    channel.pitchWheel(12000);
    EXPECT_EQ(channel.controller(121, 0),
              ChannelState::FOLLOW_HOLD_RELEASED | ChannelState::FOLLOW_ALL_SOURCES);
    EXPECT_FALSE(channel.holdPedal());
    EXPECT_DOUBLE_EQ(bendOf(channel), 0.0);        // wheel centred
    EXPECT_NEAR(gainOf(channel), curve(90), 1e-9); // expression back at 127, volume kept
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_VIB_LFO_TO_PITCH], 0.0); // wheel and pressure at 0
    EXPECT_DOUBLE_EQ(modulated(channel)[GEN_PAN], (20 - 64) / 64.0 * 500.0);
    channel.pitchWheel(16383);
    EXPECT_NEAR(bendOf(channel), 7.0 * 8191 / 8192, 1e-9); // range kept
    // The parameter is deselected: data entry no longer moves the range.
    channel.controller(6, 1);
    EXPECT_NEAR(bendOf(channel), 7.0 * 8191 / 8192, 1e-9);
}

} // namespace
