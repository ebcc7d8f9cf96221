// The modulator engine from inside: each source's curve (shape x polarity x direction) at a few
// values against the SoundFont 2.04 curves, each source kind, the amount source, the absolute
// value, how the levels merge, which modulators are left out, and that the default modulators
// give exactly the numbers of General MIDI's channel rules (docs/general-midi.md, "The channel").
#include "host/voice/Modulators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using plughost::voice::DefaultModulatorOptions;
using plughost::voice::defaultModulators;
using plughost::voice::ModulatorInputs;
using plughost::voice::ModulatorSet;
using Mods = std::vector<sf2::Modulator>;
using Outputs = std::array<double, sf2::kGeneratorCount>;

// Source enumerator fields.
constexpr uint16_t kCc = 0x80, kMaxToMin = 0x100, kBipolar = 0x200;
// The curve type sits from bit 10 upward, with linear as 0; direction and polarity are single bits
// below it. The test further down expects curve type 4 and above to be left out.
constexpr uint16_t kConcave = 1 << 10, kConvex = 2 << 10, kSwitch = 3 << 10;
// General-controller indices, used with the CC flag clear. Index 0 means no controller and reads
// as a constant 1. kSensitivity reads the wheel sensitivity as semitones / 127.
constexpr uint16_t kVelocity = 2, kKey = 3, kPolyPressure = 10, kChannelPressure = 13, kWheel = 14,
                   kSensitivity = 16;

// The channel's rules: the gain of a 7-bit value along the concave curve ((value / 127)^2, down
// to -96 dB), the pan shift of CC10, the vibrato depth of CC1, the wheel's bend in cents.
double concaveGain(int value) {
    // The floor 10^(-960/200) is the gain of 960 cB (-96 dB). A value of 0 therefore gives that
    // floor rather than 0, so three inputs at 0 add up to 2880 cB of attenuation.
    return std::max(std::pow(value / 127.0, 2.0), std::pow(10.0, -960.0 / 200.0));
}
double panShift(int value) {
    // 0 gives -500, 64 gives 0, and 127 gives 63/64 x 500 = 492.1875, so the curve is not
    // symmetric at the top.
    return (value - 64) / 64.0 * 500.0;
}
double vibratoCents(int value) {
    // Full depth of 50 cents is reached only at 128, so CC1 at 127 gives 49.609375 cents.
    return 50.0 * value / 128.0;
}
// With 2 semitones, wheel 0 gives -200 cents, 8192 gives 0 and 16383 gives 8191/8192 x 200.
double bendCents(int wheel, double semitones) {
    return (wheel - 8192) / 8192.0 * semitones * 100.0;
}

Outputs applied(const ModulatorSet& set, const ModulatorInputs& in) {
    // Starting from zeros means the result holds only what the set produced, so tests can compare
    // it with a zeroed array.
    Outputs out{};
    set.apply(in, out);
    return out;
}

// What one modulator of the instrument zone alone adds to pan (17) per unit of amount.
double unitOutput(uint16_t source, const ModulatorInputs& in, uint16_t amountSource = 0,
                  uint16_t transform = 0) {
    // Fields in order: source, destination, amount, amount source, transform. An amount of 1000
    // keeps the quotient precise when the output is divided back down.
    const Mods zone = {{source, sf2::GEN_PAN, 1000, amountSource, transform}};
    // Arguments: defaults, instrument global zone (null for none), instrument zone, preset global
    // zone, preset zone. Here there are no defaults, so the zone's modulator stands alone.
    const ModulatorSet set = ModulatorSet::merged({}, nullptr, zone, nullptr, {});
    // A left-out modulator would read as an output of 0, so the count is checked to tell that
    // apart from a curve that really gives 0.
    EXPECT_EQ(set.modulators().size(), 1u) << source;
    return applied(set, in)[sf2::GEN_PAN] / 1000.0;
}

ModulatorInputs withController(int cc, int value) {
    ModulatorInputs in;
    // Only this controller is set; every other input stays at the ModulatorInputs defaults.
    in.controllers[size_t(cc)] = uint8_t(value);
    return in;
}

TEST(Modulators, SevenBitCurvesFollowTheFormatsShapes) {
    // A controller (CC2) through each shape. Linear: v/128 (max->min 1 - v/128), bipolar
    // (v - 64)/64. Concave: -(40/96) log10((127 - v')/127) with v' = v (max->min 127 - v);
    // convex: 1 - concave(127 - v'). Bipolar concave/convex: the curve from 64 out to each end,
    // negative below 64. Switch: 0 (bipolar -1) below 64, 1 from it.
    const struct {
        // Shape flags are ORed into the source; polarity and direction combine with each curve
        // type.
        uint16_t shape;
        int value;
        double expected;
    } cases[] = {
        {0, 0, 0.0},
        {0, 64, 0.5},
        {0, 127, 127.0 / 128},
        {kMaxToMin, 0, 1.0},
        {kMaxToMin, 96, 0.25},
        {kMaxToMin, 127, 1.0 / 128},
        {kBipolar, 0, -1.0},
        {kBipolar, 32, -0.5},
        {kBipolar, 64, 0.0},
        {kBipolar, 127, 63.0 / 64},
        {kBipolar | kMaxToMin, 0, 1.0},
        {kBipolar | kMaxToMin, 96, -0.5},
        {kConcave, 0, 0.0},
        {kConcave, 32, 0.0525334}, // -(40/96) log10(95/127)
        {kConcave, 64, 0.1268597}, // -(40/96) log10(63/127)
        {kConcave, 96, 0.2551842}, // -(40/96) log10(31/127)
        {kConcave, 127, 1.0},      // log10(0): clamped
        {kConcave | kMaxToMin, 0, 1.0},
        {kConcave | kMaxToMin, 32, 0.2494391}, // -(40/96) log10(32/127)
        {kConcave | kMaxToMin, 127, 0.0},
        {kConvex, 0, 0.0},
        {kConvex, 32, 0.7505609}, // 1 - concave(95)
        {kConvex, 96, 0.9493615},
        {kConvex, 127, 1.0},
        {kConvex | kMaxToMin, 0, 1.0},
        {kConvex | kMaxToMin, 32, 0.9474666},
        {kConvex | kMaxToMin, 127, 0.0},
        {kConcave | kBipolar, 0, -1.0},
        {kConcave | kBipolar, 32, -0.1254292}, // -concave of 32/64 of the way down
        {kConcave | kBipolar, 64, 0.0},
        {kConcave | kBipolar, 96, 0.1283245}, // concave of 32/63 of the way up
        {kConcave | kBipolar, 127, 1.0},
        {kConcave | kBipolar | kMaxToMin, 32, 0.1254292},
        {kConcave | kBipolar | kMaxToMin, 127, -1.0},
        {kConvex | kBipolar, 0, -1.0},
        {kConvex | kBipolar, 32, -0.8745708},
        {kConvex | kBipolar, 64, 0.0},
        {kConvex | kBipolar, 96, 0.8774206},
        {kConvex | kBipolar | kMaxToMin, 96, -0.8774206},
        {kSwitch, 63, 0.0},
        {kSwitch, 64, 1.0},
        {kSwitch | kMaxToMin, 63, 1.0},
        {kSwitch | kMaxToMin, 64, 0.0},
        {kSwitch | kBipolar, 0, -1.0},
        {kSwitch | kBipolar, 63, -1.0},
        {kSwitch | kBipolar, 64, 1.0},
        {kSwitch | kBipolar | kMaxToMin, 64, -1.0},
        {kSwitch | kBipolar | kMaxToMin, 63, 1.0},
    };
    for (const auto& c : cases) {
        // Source = CC flag | controller 2 | shape. For example, kConcave at 64 gives -(40/96)
        // log10(63/127) = 0.1268597.
        EXPECT_NEAR(unitOutput(uint16_t(kCc | 2 | c.shape), withController(2, c.value)), c.expected,
                    1e-6)
            << "shape " << std::hex << c.shape << std::dec << " value " << c.value;
    }
}

// The wheel uses 16384 steps. Linear divides by 16384 (4096 gives 0.25), bipolar centres on 8192
// (4096 gives -0.5), concave runs over 16383, and the switch flips at 8192.
TEST(Modulators, ThePitchWheelTakesTheSameShapesOnFourteenBits) {
    const struct {
        uint16_t shape;
        int wheel;
        double expected;
    } cases[] = {
        {0, 4096, 0.25},
        {kMaxToMin, 4096, 0.75},
        {kBipolar, 0, -1.0},
        {kBipolar, 4096, -0.5},
        {kBipolar, 16383, 8191.0 / 8192},
        {kBipolar | kMaxToMin, 12288, -0.5},
        {kConcave, 8192, 0.1254402}, // -(40/96) log10(8191/16383)
        {kConcave, 16383, 1.0},
        {kConcave | kMaxToMin, 16383, 0.0},
        {kConvex | kBipolar, 4096, -0.8745708},
        {kConvex | kBipolar, 12288, 0.8745929},
        {kSwitch, 8191, 0.0},
        {kSwitch, 8192, 1.0},
        {kSwitch | kBipolar, 8191, -1.0},
    };
    for (const auto& c : cases) {
        ModulatorInputs in;
        in.pitchWheel = c.wheel;
        // The wheel is general source 14, with the CC flag clear.
        EXPECT_NEAR(unitOutput(uint16_t(kWheel | c.shape), in), c.expected, 1e-6)
            << "shape " << std::hex << c.shape << std::dec << " wheel " << c.wheel;
    }
}

TEST(Modulators, EachSourceReadsItsOwnInput) {
    // Every input at a value of its own, so a source that reads the wrong one shows it.
    ModulatorInputs in;
    in.velocity = 16;
    in.key = 32;
    in.polyPressure = 48;
    in.channelPressure = 80;
    // 12288 / 16384 = 0.75 linear, which differs from every other input's value.
    in.pitchWheel = 12288;
    // 63.5 / 127 = 0.5 for the sensitivity source.
    in.wheelSensitivity = 63.5;
    in.controllers[5] = 96;
    in.controllers[7] = 112;
    const struct {
        uint16_t source;
        double expected;
    } cases[] = {
        {0, 1.0}, // no controller: a constant amount
        {kConcave | kBipolar, 1.0},
        {kVelocity, 16.0 / 128},
        {kKey, 32.0 / 128},
        {kPolyPressure, 48.0 / 128},
        {kChannelPressure, 80.0 / 128},
        {kWheel, 12288.0 / 16384},
        {kSensitivity, 0.5}, // semitones / 127
        {kCc | 5, 96.0 / 128},
        {kCc | 7, 112.0 / 128},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(unitOutput(c.source, in), c.expected, 1e-12) << c.source;
    }
    // Values outside their range read as the nearest end.
    ModulatorInputs wild;
    // Velocity 300 must read as 127, giving 127/128; a wheel of -5 must read as 0, which is -1
    // when bipolar.
    wild.velocity = 300;
    wild.pitchWheel = -5;
    EXPECT_NEAR(unitOutput(kVelocity, wild), 127.0 / 128, 1e-12);
    EXPECT_NEAR(unitOutput(kWheel | kBipolar, wild), -1.0, 1e-12);
}

TEST(Modulators, TheAmountSourceScalesAndTheAbsoluteTransformRectifies) {
    // The primary source is CC2 at 32, bipolar: (32 - 64) / 64 = -0.5.
    ModulatorInputs in = withController(2, 32); // bipolar: -0.5
    // Bipolar, CC3 gives (96 - 64) / 64 = 0.5, and max->min bipolar gives -0.5. The sixth case
    // multiplies -0.5 by -0.5.
    in.controllers[3] = 96;                     // unipolar 0.75, max->min 0.25
    const struct {
        uint16_t amountSource;
        uint16_t transform;
        double expected;
    } cases[] = {
        {0, 0, -0.5},
        {kCc | 3, 0, -0.5 * 0.75},
        {kCc | 3 | kMaxToMin, 0, -0.5 * 0.25},
        {kCc | 3 | kBipolar, 0, -0.5 * 0.5},
        {kCc | 3, 2, 0.5 * 0.75},
        {kCc | 3 | kBipolar | kMaxToMin, 2, 0.5 * 0.5}, // both negative: positive anyway
        {kCc | 3 | kBipolar | kMaxToMin, 0, 0.5 * 0.5},
        {0, 2, 0.5},
    };
    // Transform 2 takes the absolute value of the product of source, amount source and amount.
    // Transform 0 leaves its sign.
    for (const auto& c : cases) {
        EXPECT_NEAR(unitOutput(kCc | 2 | kBipolar, in, c.amountSource, c.transform), c.expected,
                    1e-12)
            << c.amountSource << " t" << c.transform;
    }
}

// Modulators that differ in identity by destination, each with its own amount.
sf2::Modulator toDestination(uint16_t destination, int16_t amount) {
    // Source CC2, linear unipolar, no amount source, transform 0. At CC2 = 64 each modulator gives
    // 0.5 x amount.
    return {kCc | 2, destination, amount, 0, 0};
}

// Merged order matters: defaults keep their places, replacements stay in place and new identities
// go at the end. For example, the preset zone's (1, -30) added to the default (1, 100) gives 70,
// and its (9, 1) added to the instrument's (9, 9) gives 10.
TEST(Modulators, LevelsMergeAsTheFormatLayersThem) {
    const Mods defaults = {toDestination(1, 100), toDestination(2, 200), toDestination(3, 300)};
    const Mods instrumentGlobal = {toDestination(2, 21), toDestination(4, 41)};
    // The preset global's (3, 7) adds to the default 300 to give 307. Its (5, 50) gives way to the
    // zone's (5, 55), and (6, 60) is kept.
    const Mods presetGlobal = {toDestination(3, 7), toDestination(5, 50), toDestination(6, 60)};
    const struct {
        const char* rule;
        const Mods* instrumentGlobal;
        Mods instrument;
        const Mods* presetGlobal;
        Mods preset;
        Mods expected;
    } cases[] = {
        {"an instrument zone's replaces an identical default, in place",
         nullptr,
         {toDestination(2, -5)},
         nullptr,
         {},
         {toDestination(1, 100), toDestination(2, -5), toDestination(3, 300)}},
        {"an instrument zone's without an identical default is appended",
         nullptr,
         {toDestination(9, 9)},
         nullptr,
         {},
         {toDestination(1, 100), toDestination(2, 200), toDestination(3, 300),
          toDestination(9, 9)}},
        {"the instrument's global zone's count unless the zone has an identical one",
         &instrumentGlobal,
         {toDestination(4, 44)},
         nullptr,
         {},
         {toDestination(1, 100), toDestination(2, 21), toDestination(3, 300),
          toDestination(4, 44)}},
        {"a preset zone's is added to an identical instrument's or default",
         nullptr,
         {toDestination(9, 9)},
         nullptr,
         {toDestination(9, 1), toDestination(1, -30)},
         {toDestination(1, 70), toDestination(2, 200), toDestination(3, 300),
          toDestination(9, 10)}},
        {"the preset's global zone's count unless the zone has an identical one; both add",
         nullptr,
         {},
         &presetGlobal,
         {toDestination(5, 55)},
         {toDestination(1, 100), toDestination(2, 200), toDestination(3, 307), toDestination(5, 55),
          toDestination(6, 60)}},
        {"within one zone only the first of identical ones counts",
         nullptr,
         {toDestination(9, 1), toDestination(9, 2), toDestination(2, 3), toDestination(2, 4)},
         nullptr,
         {toDestination(9, 10), toDestination(9, 20)},
         {toDestination(1, 100), toDestination(2, 3), toDestination(3, 300), toDestination(9, 11)}},
    };
    for (const auto& c : cases) {
        const ModulatorSet set = ModulatorSet::merged(defaults, c.instrumentGlobal, c.instrument,
                                                      c.presetGlobal, c.preset);
        EXPECT_EQ(set.modulators(), c.expected) << c.rule;
        // And apply adds each one's amount to its destination.
        const Outputs out = applied(set, withController(2, 64)); // 0.5 each
        Outputs expected{};
        for (const sf2::Modulator& m : c.expected) {
            // Each merged modulator contributes 0.5 x amount at CC2 = 64, so the expected array is
            // rebuilt from the expected list.
            expected[m.destination] += 0.5 * m.amount;
        }
        EXPECT_EQ(out, expected) << c.rule;
    }
}

TEST(Modulators, SummedAmountsKeepTheirWholeValue) {
    // The two amounts of 30000 sum to 60000, which does not fit in int16.
    const ModulatorSet set = ModulatorSet::merged({}, nullptr, {toDestination(9, 30000)}, nullptr,
                                                  {toDestination(9, 30000)});
    ASSERT_EQ(set.modulators().size(), 1u);
    // The stored amount is clipped for display, but apply uses the full 60000: 0.5 x 60000 =
    // 30000.
    EXPECT_EQ(set.modulators()[0].amount, 32767); // shown at the 16-bit limit
    EXPECT_DOUBLE_EQ(applied(set, withController(2, 64))[9], 30000.0);
}

// Excluded CCs are 0, 6, 32 to 63, 98 to 101 and 120 to 127. Also excluded are transforms other
// than 0 and 2, and destinations past 60.
TEST(Modulators, ModulatorsTheHostCannotReadAreLeftOut) {
    const struct {
        const char* why;
        sf2::Modulator modulator;
    } cases[] = {
        {"unknown general source", {5, 17, 100, 0, 0}},
        {"unknown general amount source", {kVelocity, 17, 100, 1, 0}},
        {"link source", {127, 17, 100, 0, 0}},
        {"curve type 4", {4 << 10 | kVelocity, 17, 100, 0, 0}},
        {"curve type 63 on the amount source", {kVelocity, 17, 100, 0xFC00 | kKey, 0}},
        {"bank select", {kCc | 0, 17, 100, 0, 0}},
        {"data entry", {kCc | 6, 17, 100, 0, 0}},
        {"a fine half", {kCc | 32, 17, 100, 0, 0}},
        {"a fine half, amount source", {kVelocity, 17, 100, kCc | 63, 0}},
        {"a parameter number", {kCc | 98, 17, 100, 0, 0}},
        {"a parameter number", {kCc | 101, 17, 100, 0, 0}},
        {"a channel mode message", {kCc | 120, 17, 100, 0, 0}},
        {"a channel mode message", {kCc | 127, 17, 100, 0, 0}},
        {"transform 1", {kVelocity, 17, 100, 0, 1}},
        {"transform 3", {kVelocity, 17, 100, 0, 3}},
        {"destination past the generators", {kVelocity, 61, 100, 0, 0}},
        {"a link destination", {kVelocity, 0x8000, 100, 0, 0}},
    };
    for (const auto& c : cases) {
        const ModulatorSet set =
            ModulatorSet::merged({}, nullptr, {c.modulator}, nullptr, {c.modulator});
        EXPECT_TRUE(set.modulators().empty()) << c.why;
        // The source's low 7 bits select a controller, set to 100 along with velocity, so a
        // modulator that was kept would give a nonzero output.
        ModulatorInputs in = withController(c.modulator.source & 0x7F, 100);
        in.velocity = 100;
        EXPECT_EQ(applied(set, in), Outputs{}) << c.why;
        // Left out before the merge: not the first of its identity in its zone either.
        const sf2::Modulator good{kVelocity, 17, 7, 0, 0};
        const ModulatorSet withGood =
            ModulatorSet::merged({}, nullptr, {c.modulator, good}, nullptr, {});
        EXPECT_EQ(withGood.modulators(), Mods{good}) << c.why;
    }
    // The edges of what is allowed stay.
    for (const sf2::Modulator m :
         {sf2::Modulator{kCc | 1, 17, 1, 0, 0}, sf2::Modulator{kCc | 31, 17, 1, kCc | 64, 0},
          sf2::Modulator{kCc | 97, 17, 1, kCc | 119, 0},
          sf2::Modulator{kCc | 102, 60, 1, kSensitivity, 2},
          sf2::Modulator{kSwitch | kBipolar | kMaxToMin | kKey, 0, 1, kPolyPressure, 0}}) {
        // The allowed edges: CC1, CC31, CC97, CC102, amount sources CC64, CC119 and sensitivity,
        // destination 60, transform 2, and every flag of a switch on key.
        EXPECT_EQ(ModulatorSet::merged({}, nullptr, {m}, nullptr, {}).modulators().size(), 1u)
            << m.source;
    }
}

TEST(Modulators, TheSetKnowsWhichInputsItReads) {
    const ModulatorSet defaults =
        ModulatorSet::merged(defaultModulators(), nullptr, {}, nullptr, {});
    for (int cc = 0; cc < 128; ++cc) {
        // The default set reads exactly these six controllers: modulation, volume, pan, expression
        // and the two send controllers.
        const bool read = cc == 1 || cc == 7 || cc == 10 || cc == 11 || cc == 91 || cc == 93;
        EXPECT_EQ(defaults.readsController(cc), read) << cc;
    }
    for (int index = 0; index < 128; ++index) {
        const bool read = index == kVelocity || index == kChannelPressure || index == kWheel ||
                          index == kSensitivity;
        EXPECT_EQ(defaults.readsGeneral(index), read) << index;
    }
    // Out-of-range indices give false rather than failing.
    EXPECT_FALSE(defaults.readsController(-1));
    EXPECT_FALSE(defaults.readsController(128));

    // A zone's own modulators: an amount source counts; a left-out modulator reads nothing.
    const ModulatorSet set = ModulatorSet::merged(
        {}, nullptr, {{kKey, 8, 100, kCc | 20, 0}, {kCc | 21, 8, 100, kPolyPressure, 1}}, nullptr,
        {{kCc | 22, 9, 1, 0, 0}});
    EXPECT_TRUE(set.readsController(20));
    EXPECT_FALSE(set.readsController(21));
    EXPECT_TRUE(set.readsController(22));
    EXPECT_TRUE(set.readsGeneral(kKey));
    EXPECT_FALSE(set.readsGeneral(kPolyPressure));
    EXPECT_FALSE(set.readsGeneral(0)); // no controller is no input
}

// The defaults against the channel's own rules at several values.
class DefaultModulators : public testing::Test {
protected:
    // Only the defaults are merged, so each output comes from the channel rules alone. The option
    // adds the velocity-to-cutoff modulator.
    Outputs outputs(const ModulatorInputs& in, bool velocityToCutoff = false) const {
        DefaultModulatorOptions options;
        options.velocityToCutoff = velocityToCutoff;
        return applied(ModulatorSet::merged(defaultModulators(options), nullptr, {}, nullptr, {}),
                       in);
    }
};

TEST_F(DefaultModulators, AttenuationIsTheChannelsGainCurve) {
    const struct {
        int velocity, volume, expression;
    } cases[] = {{127, 127, 127}, {100, 100, 127}, {64, 127, 32},
                 {1, 90, 45},     {127, 0, 127},   {0, 0, 0}};
    for (const auto& c : cases) {
        ModulatorInputs in;
        in.velocity = c.velocity;
        in.controllers[7] = uint8_t(c.volume);
        in.controllers[11] = uint8_t(c.expression);
        const double centibels = outputs(in)[sf2::GEN_INITIAL_ATTENUATION];
        // Attenuation in centibels turns into a gain via 10^(-cB / 200). For example, 100/100/127
        // gives (100/127)^4 = 0.3844, which is about 83 cB.
        const double gain =
            concaveGain(c.velocity) * concaveGain(c.volume) * concaveGain(c.expression);
        EXPECT_NEAR(std::pow(10.0, -centibels / 200.0) / gain, 1.0, 1e-6)
            << c.velocity << " " << c.volume << " " << c.expression;
    }
    for (int value = 0; value < 128; ++value) {
        ModulatorInputs in;
        in.velocity = value;
        // At 127, CC7 and CC11 each have a gain of 1, so all of the attenuation comes from
        // velocity.
        in.controllers[7] = in.controllers[11] = 127;
        EXPECT_NEAR(std::pow(10.0, -outputs(in)[sf2::GEN_INITIAL_ATTENUATION] / 200.0) /
                        concaveGain(value),
                    1.0, 1e-6)
            << value;
    }
}

TEST_F(DefaultModulators, PanVibratoAndBendAreTheChannels) {
    for (const int value : {0, 1, 32, 64, 100, 127}) {
        ModulatorInputs in;
        // CC10 and CC1 share a value; pan and vibrato are read from separate destinations.
        in.controllers[10] = in.controllers[1] = uint8_t(value);
        const Outputs out = outputs(in);
        EXPECT_DOUBLE_EQ(out[sf2::GEN_PAN], panShift(value)) << value;
        EXPECT_DOUBLE_EQ(out[sf2::GEN_VIB_LFO_TO_PITCH], vibratoCents(value)) << value;
        // Channel pressure adds as much again.
        in.channelPressure = value;
        EXPECT_DOUBLE_EQ(outputs(in)[sf2::GEN_VIB_LFO_TO_PITCH], 2 * vibratoCents(value)) << value;
    }
    const struct {
        int wheel, semitones, cents;
    } bends[] = {{0, 2, 0},      {16383, 2, 0},  {8192, 12, 0},
                 {4000, 12, 50}, {12000, 1, 99}, {0, 24, 0}};
    for (const auto& b : bends) {
        ModulatorInputs in;
        in.pitchWheel = b.wheel;
        // Sensitivity with cents: wheel 4000 at 12.5 semitones gives (4000 - 8192) / 8192 x 1250 =
        // -639.65 cents, landing on fine tune.
        in.wheelSensitivity = b.semitones + b.cents / 100.0;
        EXPECT_NEAR(outputs(in)[sf2::GEN_FINE_TUNE],
                    bendCents(b.wheel, b.semitones + b.cents / 100.0), 1e-9)
            << b.wheel;
    }
}

TEST_F(DefaultModulators, SendsAndTheOptionalVelocityToCutoff) {
    ModulatorInputs in;
    // CC91 at 64 gives a reverb send of 200 x 64/128 = 100. CC93 at 127 gives a chorus send of
    // 198.4375.
    in.controllers[91] = 64;
    in.controllers[93] = 127;
    in.controllers[7] = in.controllers[11] = 127;
    in.velocity = 127;
    for (const int velocity : {1, 40, 64, 127}) {
        in.velocity = velocity;
        // Without the option the cutoff is untouched. With it, velocity 64 gives -1200 cents.
        EXPECT_EQ(outputs(in)[sf2::GEN_INITIAL_FILTER_FC], 0.0) << velocity;
        // The host's voice lowers the cutoff by 2400 x (1 - velocity / 128) cents.
        EXPECT_DOUBLE_EQ(outputs(in, true)[sf2::GEN_INITIAL_FILTER_FC],
                         -2400.0 * (1.0 - velocity / 128.0))
            << velocity;
    }
    const Outputs out = outputs(in);
    EXPECT_DOUBLE_EQ(out[sf2::GEN_REVERB_EFFECTS_SEND], 100.0);
    EXPECT_DOUBLE_EQ(out[sf2::GEN_CHORUS_EFFECTS_SEND], 200.0 * 127 / 128);
    // The option adds exactly one modulator to the defaults.
    EXPECT_EQ(defaultModulators().size() + 1,
              defaultModulators(DefaultModulatorOptions{true}).size());
    // At rest (pan centred, wheel centred, the rest at 0) only velocity 0 and CC7/CC11 at 0
    // give anything: attenuation.
    ModulatorInputs atRest;
    // Pan at 64 is centred; at 0 it would shift pan by -500. Velocity, CC7 and CC11 at 0 each
    // reach the 960 cB floor, 2880 in all.
    atRest.controllers[10] = 64;
    const Outputs rest = outputs(atRest);
    EXPECT_DOUBLE_EQ(rest[sf2::GEN_INITIAL_ATTENUATION], 3 * 960.0);
    for (int g = 0; g < sf2::kGeneratorCount; ++g) {
        if (g != sf2::GEN_INITIAL_ATTENUATION) {
            EXPECT_EQ(rest[size_t(g)], 0.0) << g;
        }
    }
}

} // namespace
