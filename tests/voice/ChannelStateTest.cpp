// A channel's MIDI rules: the gain curve of volume, expression and velocity, the pitch wheel over
// the range registered parameter 0 sets, the hold pedal, the modulation wheel's vibrato, the pan,
// reset all controllers, and what each message asks of the sounding voices.
#include "host/voice/ChannelState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plughost::voice::ChannelState;

float curve(int value) {
    return float(std::max(std::pow(value / 127.0, 2.0), std::pow(10.0, -96.0 / 20.0)));
}

TEST(ChannelState, VolumeExpressionAndVelocityFollowTheConcaveCurve) {
    ChannelState channel(true);
    EXPECT_FLOAT_EQ(channel.gain(), curve(100)); // volume 100, expression 127 at the start
    struct Case {
        int volume;
        int expression;
    };
    for (const Case c :
         {Case{127, 127}, Case{64, 127}, Case{127, 32}, Case{90, 45}, Case{0, 127}}) {
        EXPECT_EQ(channel.controller(7, c.volume), ChannelState::FOLLOW_NOTHING);
        EXPECT_EQ(channel.controller(11, c.expression), ChannelState::FOLLOW_NOTHING);
        EXPECT_FLOAT_EQ(channel.gain(), curve(c.volume) * curve(c.expression)) << c.volume;
    }
    EXPECT_NEAR(channel.gain(), 1.5849e-5f, 1e-8f); // volume 0: 96 dB down, not silent
    for (const int velocity : {1, 64, 100, 127}) {
        EXPECT_FLOAT_EQ(channel.velocityGain(velocity), curve(velocity)) << velocity;
    }
    // The host's plain voice: no gains at all.
    ChannelState plain(false);
    plain.controller(7, 20);
    plain.controller(11, 20);
    EXPECT_EQ(plain.gain(), 1.0f);
    EXPECT_EQ(plain.velocityGain(20), 1.0f);
}

TEST(ChannelState, TheWheelBendsOverTheRangeOfRegisteredParameterZero) {
    ChannelState channel(true);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5);
    EXPECT_DOUBLE_EQ(channel.pitchOf(81), 0.6);
    EXPECT_EQ(channel.pitchWheel(16383), ChannelState::FOLLOW_PITCH);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 + 2.0 * 8191 / 8192 / 120); // 2 semitones
    EXPECT_EQ(channel.pitchWheel(0), ChannelState::FOLLOW_PITCH);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 - 2.0 / 120);
    // Data entry reaches the range only while registered parameter 0 is selected.
    channel.controller(6, 12);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 - 2.0 / 120);
    channel.controller(101, 0);
    channel.controller(100, 0);
    channel.controller(6, 12);
    channel.controller(38, 50);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 - 12.5 / 120);
    channel.controller(100, 1); // another parameter: the range stays
    channel.controller(6, 1);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 - 12.5 / 120);
    // The host's plain voice has no wheel.
    ChannelState plain(false);
    EXPECT_EQ(plain.pitchWheel(0), ChannelState::FOLLOW_NOTHING);
    EXPECT_DOUBLE_EQ(plain.pitchOf(69), 0.5);
}

TEST(ChannelState, PedalModulationWheelPanAndNotesOffAskTheVoicesToFollow) {
    ChannelState channel(true);
    EXPECT_EQ(channel.controller(64, 64), ChannelState::FOLLOW_NOTHING);
    EXPECT_TRUE(channel.holdPedal());
    EXPECT_EQ(channel.controller(64, 63), ChannelState::FOLLOW_HOLD_RELEASED);
    EXPECT_FALSE(channel.holdPedal());
    EXPECT_EQ(channel.controller(1, 64), ChannelState::FOLLOW_VIBRATO);
    EXPECT_DOUBLE_EQ(channel.vibratoExtraCents(), 25.0);
    EXPECT_DOUBLE_EQ(channel.panShift(), 0.0);
    EXPECT_EQ(channel.controller(10, 0), ChannelState::FOLLOW_PAN);
    EXPECT_DOUBLE_EQ(channel.panShift(), -500.0);
    EXPECT_EQ(channel.controller(10, 127), ChannelState::FOLLOW_PAN);
    EXPECT_DOUBLE_EQ(channel.panShift(), 63.0 / 64.0 * 500.0);
    EXPECT_EQ(channel.controller(123, 0), ChannelState::FOLLOW_NOTES_OFF);
    EXPECT_EQ(channel.controller(120, 0), ChannelState::FOLLOW_NOTES_OFF);
    EXPECT_EQ(channel.controller(2, 5), ChannelState::FOLLOW_NOTHING); // not one the voice hears
    // The plain voice has no pan; the pedal and the modulation wheel still act.
    ChannelState plain(false);
    EXPECT_EQ(plain.controller(10, 0), ChannelState::FOLLOW_NOTHING);
    EXPECT_DOUBLE_EQ(plain.panShift(), 0.0);
    EXPECT_EQ(plain.controller(1, 128 / 2), ChannelState::FOLLOW_VIBRATO);
    EXPECT_EQ(plain.controller(64, 0), ChannelState::FOLLOW_HOLD_RELEASED);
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
    channel.pitchWheel(12000);
    EXPECT_EQ(channel.controller(121, 0),
              ChannelState::FOLLOW_HOLD_RELEASED | ChannelState::FOLLOW_PITCH);
    EXPECT_FALSE(channel.holdPedal());
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5); // wheel centred
    EXPECT_FLOAT_EQ(channel.gain(), curve(90)); // expression back at 127, volume kept
    EXPECT_DOUBLE_EQ(channel.vibratoExtraCents(), 0.0);
    EXPECT_DOUBLE_EQ(channel.panShift(), (20 - 64) / 64.0 * 500.0);
    channel.pitchWheel(16383);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 + 7.0 * 8191 / 8192 / 120); // range kept
    // The parameter is deselected: data entry no longer moves the range.
    channel.controller(6, 1);
    EXPECT_DOUBLE_EQ(channel.pitchOf(69), 0.5 + 7.0 * 8191 / 8192 / 120);
    // A centred wheel asks for no pitch change.
    channel.pitchWheel(8192);
    EXPECT_EQ(channel.controller(121, 0), ChannelState::FOLLOW_HOLD_RELEASED);
}

} // namespace
