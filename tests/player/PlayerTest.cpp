// "QO Sample Player" in the built zorsampler plug-in, fed by the real "QO Sample Loader" and
// driven through its exports by our host. Expected numbers are worked out by hand in each test from
// the player's arithmetic (increments, pan gains, interpolation weights) or come from the playback
// model in PlaybackModel.h.
#include "tests/player/PlaybackModel.h"
#include "tests/player/PlayerRig.h"

#include <cmath>

using namespace playertest;
using sf2::writer::genKeyRange;
using sf2::writer::genValue;
using sf2::writer::genVelRange;

namespace {

constexpr uint16_t GEN_PAN = 17;
constexpr uint16_t GEN_START_OFFSET = 0;
constexpr uint16_t GEN_SAMPLE_MODES = 54;
constexpr uint16_t GEN_ROOT_KEY = 58;

sf2::writer::Gen hardLeft() {
    return genValue(GEN_PAN, -500);
}

sf2::writer::SampleDefinition looped(sf2::writer::SampleDefinition s, uint32_t loopStart,
                                     uint32_t loopEnd) {
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    return s;
}

} // namespace

using Player = PlayerRig;

TEST_F(Player, KeyAndVelocityFromPitchAndVelocityInputs) {
    // Each zone plays a constant of its own, so the output level names the zone.
    std::vector<Zone> zones;
    const struct {
        int keyLow, keyHigh, velLow, velHigh;
    } ranges[] = {{69, 69, 1, 125},   {70, 70, 1, 125},   {0, 0, 1, 125}, {127, 127, 1, 125},
                  {60, 60, 127, 127}, {60, 60, 126, 126}, {60, 60, 0, 0}};
    for (size_t i = 0; i < std::size(ranges); ++i)
        zones.push_back({looped(constantSample(200, int16_t(1000 * (i + 1))), 10, 190),
                         {genKeyRange(ranges[i].keyLow, ranges[i].keyHigh),
                          genVelRange(ranges[i].velLow, ranges[i].velHigh),
                          genValue(GEN_SAMPLE_MODES, 1), hardLeft()}});
    const int32_t handle = load("keys.sf2", soundfont(zones));
    ASSERT_GE(handle, 0);
    const float c60 = 0.5f - 9.0f / 120.0f;
    const struct {
        float pitch, velocity;
        int zone; // 1-based, 0: silent
    } cases[] = {
        {0.5f, 0.5f, 1},
        {0.5f + 1.0f / 120.0f, 0.5f, 2},
        {-2.0f, 0.5f, 3},
        {3.0f, 0.5f, 4},
        {c60, 1.0f, 5},
        {c60, 0.999f, 6},
        {c60, -0.4f, 7},
        {c60, 7.0f, 5},
        {0.5f + 3.0f / 120.0f, 0.5f, 0},
    };
    for (const auto& c : cases) {
        newPlayer();
        left_.clear();
        playNote(handle, c.pitch, c.velocity);
        run();
        EXPECT_EQ(left_[5], float(1000 * c.zone) * kUnit)
            << "pitch " << c.pitch << " velocity " << c.velocity;
    }
}

TEST_F(Player, RateForRootSixtyAtPitchHalfAndPointFour) {
    // Recorded at the host rate, root 60: pitch 0.5 (key 69) plays 2^(9/12) samples per output
    // sample, pitch 0.4 (key 57) 2^(-3/12). The ramp shows each read position.
    const int32_t handle = load("ramp.sf2", soundfont({{rampSample(4000, 4), {hardLeft()}}}));
    for (auto [pitch, semitones] : {std::pair{0.5f, 9.0}, std::pair{0.4f, -3.0}}) {
        newPlayer();
        left_.clear();
        playNote(handle, pitch);
        run(4);
        const double rate = std::pow(2.0, semitones / 12.0);
        for (size_t n = 0; n < left_.size(); ++n) {
            const double position = left_[n] / kUnit / 4.0;
            ASSERT_NEAR(position, std::floor(double(n) * rate), 1.0) << pitch << " sample " << n;
        }
    }
}

TEST_F(Player, FirstSampleOfANoteIsTheStartSample) {
    sf2::writer::SampleDefinition s = rampSample(500, 3, 31000); // a rate that leaves fractions
    s.data[7] = -12345;
    const int32_t handle =
        load("first.sf2", soundfont({{s, {hardLeft(), genValue(GEN_START_OFFSET, 7)}}}));
    for (int32_t kind : {0, 2, 4}) {
        newPlayer();
        left_.clear();
        playNote(handle, 0.5f + 0.37f / 120.0f, 0.8f, kind, 20);
        run();
        EXPECT_EQ(left_[19], 0.0f) << kind;
        EXPECT_EQ(left_[20], -12345.0f * kUnit) << kind;
    }
}

// Gate and retrigger edges, for streaming inputs (found sample by sample) and for constant
// inputs (delivered as values at event times).
TEST_F(Player, GateAndRetriggerEdgesStartNotes) {
    const int32_t handle = load("loop.sf2", soundfont({{looped(constantSample(300, 500), 10, 290),
                                                        {genValue(GEN_SAMPLE_MODES, 1)}}}));
    struct Edge {
        int32_t time;
        float gate, retrigger;
    };
    const struct {
        const char* what;
        std::vector<Edge> edges; // from time on, until the next edge
        std::vector<int32_t> starts;
    } cases[] = {
        {"gate rises while retrigger is high", {{0, 0, 1}, {10, 1, 1}}, {10}},
        {"retrigger rises with the gate high",
         {{0, 1, 0}, {20, 1, 1}, {30, 1, 0}, {40, 1, 1}},
         {0, 20, 40}},
        {"retrigger with the gate low", {{0, 0, 0}, {10, 0, 1}, {20, 0, 0}, {30, 0, 1}}, {}},
        {"gate falls and rises again", {{0, 1, 0}, {15, 0, 0}, {25, 1, 0}}, {0, 25}},
        {"both rise together", {{0, 0, 0}, {12, 1, 1}}, {12}},
    };
    for (bool streaming : {true, false}) {
        for (const auto& c : cases) {
            newPlayer();
            player_->setInt(PIN_HANDLE, handle);
            run(); // start-up block: inputs at their defaults, gate low
            if (streaming) {
                std::vector<float> gate(kBlock), retrigger(kBlock);
                for (const Edge& e : c.edges)
                    for (int32_t i = e.time; i < kBlock; ++i) {
                        gate[size_t(i)] = e.gate;
                        retrigger[size_t(i)] = e.retrigger;
                    }
                setStream(PIN_GATE, gate, true);
                setStream(PIN_RETRIGGER, retrigger, true);
            } else {
                for (const Edge& e : c.edges) {
                    setConstant(PIN_GATE, e.gate, e.time);
                    setConstant(PIN_RETRIGGER, e.retrigger, e.time);
                }
            }
            run();
            std::vector<int32_t> expected;
            for (int32_t t : c.starts)
                expected.push_back(kBlock + t);
            EXPECT_EQ(noteStarts(), expected) << c.what << (streaming ? " (streaming)" : "");
        }
    }
}

TEST_F(Player, StereoPairPlaysTheRightSamplesPositionsWithTheLeftOffset) {
    // Sample 0 is the left half, sample 1 the right; the zone names the left one and shifts the
    // start by 5. Pan is ignored for a pair.
    sf2::writer::SampleDefinition l = rampSample(300, 1), r = rampSample(300, 1);
    for (auto& v : l.data)
        v = int16_t(v + 1000);
    for (auto& v : r.data)
        v = int16_t(v + 5000);
    l.originalPitch = r.originalPitch = 69; // pitch 0.5 plays at the recorded rate
    l.sampleType = 4;
    l.sampleLink = 1;
    r.sampleType = 2;
    r.sampleLink = 0;
    sf2::writer::SoundfontWriter w;
    w.addSample(l);
    w.addSample(r);
    w.addInstrument("pair");
    w.addInstrumentZone({genValue(GEN_START_OFFSET, 5), hardLeft(), sf2::writer::genSampleId(0)});
    w.addPreset("p", 0, 0);
    w.addPresetZone({sf2::writer::genInstrument(0)});
    const int32_t handle = load("pair.sf2", w.build());
    playNote(handle, 0.5f);
    run(2);
    for (size_t n = 0; n < 128; ++n) {
        ASSERT_EQ(left_[n], float(1005 + n) * kUnit) << n;
        ASSERT_EQ(right_[n], float(5005 + n) * kUnit) << n;
    }
}

TEST_F(Player, PanGainsOfAMonoLayer) {
    const struct {
        int pan;
        float left, right;
    } cases[] = {{0, std::sqrt(0.5f), std::sqrt(0.5f)}, {-500, 1.0f, 0.0f}, {500, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        const std::string name = "pan" + std::to_string(c.pan + 1000) + ".sf2";
        const int32_t handle = load(
            name, soundfont({{constantSample(300, 8000), {genValue(GEN_PAN, int16_t(c.pan))}}}));
        newPlayer();
        left_.clear();
        right_.clear();
        playNote(handle, 0.5f);
        run();
        EXPECT_EQ(left_[3], c.left * (8000.0f * kUnit)) << c.pan;
        EXPECT_EQ(right_[3], c.right * (8000.0f * kUnit)) << c.pan;
    }
}

TEST_F(Player, LoopWrapsFrom203To103) {
    // Four samples per output sample (sample rate 4 x the host's), loop 100..200, start 3:
    // positions 3, 7, ..., 199, then 203 - 100 = 103.
    sf2::writer::SampleDefinition s = looped(rampSample(400, 1, 176400), 100, 200);
    s.originalPitch = 69;
    const int32_t handle = load(
        "wrap.sf2",
        soundfont(
            {{s, {hardLeft(), genValue(GEN_START_OFFSET, 3), genValue(GEN_SAMPLE_MODES, 1)}}}));
    playNote(handle, 0.5f);
    run(2);
    EXPECT_EQ(left_[49], 199.0f * kUnit);
    EXPECT_EQ(left_[50], 103.0f * kUnit);
    EXPECT_EQ(left_[74], 199.0f * kUnit);
    EXPECT_EQ(left_[75], 103.0f * kUnit);
}

TEST_F(Player, LoopModeThreeLoopsUntilTheGateFallsThenPlaysToTheEnd) {
    sf2::writer::SampleDefinition s = looped(rampSample(100, 1), 40, 60);
    s.originalPitch = 69;
    const int32_t handle =
        load("mode3.sf2", soundfont({{s, {hardLeft(), genValue(GEN_SAMPLE_MODES, 3)}}}));
    playNote(handle, 0.5f);
    run(2); // 0..59, then 40..59 again
    EXPECT_EQ(left_[59], 59.0f * kUnit);
    EXPECT_EQ(left_[60], 40.0f * kUnit);
    EXPECT_EQ(left_[127], float(40 + (127 - 60) % 20) * kUnit);
    setConstant(PIN_GATE, 0.0f, 0); // block 2 reads 48 (40 + 68 % 20) first
    run(2);
    // Through the loop end to the end of the sample (99), then silence.
    for (size_t n = 128; n < 256; ++n) {
        const float expected = n < 128 + 52 ? float(48 + (n - 128)) : 0.0f;
        ASSERT_EQ(left_[n], expected * kUnit) << n;
    }
}

TEST_F(Player, ModesZeroAndTwoPlayOnceEndMidBlockAndSleepABlockLater) {
    for (int mode : {0, 2}) {
        sf2::writer::SampleDefinition s = looped(constantSample(100, 700), 20, 40);
        s.originalPitch = 69;
        const int32_t handle =
            load("once" + std::to_string(mode) + ".sf2",
                 soundfont({{s, {hardLeft(), genValue(GEN_SAMPLE_MODES, int16_t(mode))}}}));
        newPlayer();
        left_.clear();
        right_.clear();
        playNote(handle, 0.5f);
        run(3);
        for (size_t n = 0; n < 192; ++n)
            ASSERT_EQ(left_[n], n < 100 ? 700.0f * kUnit : 0.0f) << mode << " " << n;
        // The last layer ended at sample 100 (block 1, sample 36): the outputs stop streaming at
        // that sub-block's last sample, right first; the module sleeps at the end of block 2.
        std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> streaming;
        std::vector<int32_t> sleeps;
        for (const AudioHostCall& c : playerAudio_.calls()) {
            if (c.kind == AudioHostCall::Kind::PinStreaming && c.block >= 1)
                streaming.emplace_back(c.block, c.time, c.pinId, c.streaming);
            if (c.kind == AudioHostCall::Kind::Sleep)
                sleeps.push_back(c.block);
        }
        const std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> expected = {
            {1, 63, PIN_RIGHT, false}, {1, 63, PIN_LEFT, false}};
        EXPECT_EQ(streaming, expected) << mode;
        EXPECT_EQ(sleeps, std::vector<int32_t>{2}) << mode;
        EXPECT_TRUE(player_->sleeping());
    }
}

TEST_F(Player, TwoMatchingLayersSum) {
    const int32_t handle =
        load("two.sf2", soundfont({{constantSample(300, 1000), {genValue(GEN_PAN, -500)}},
                                   {constantSample(300, 3000), {genValue(GEN_PAN, 500)}},
                                   {constantSample(300, 2000), {genValue(GEN_PAN, -500)}}}));
    playNote(handle, 0.5f);
    run();
    EXPECT_EQ(left_[10], 1000.0f * kUnit + 2000.0f * kUnit);
    EXPECT_EQ(right_[10], 3000.0f * kUnit);
}

TEST_F(Player, InterpolationPinChoosesTheRoutine) {
    // Noise at a rate that leaves every kind of fraction; each pin value must give its own kind.
    sf2::writer::SampleDefinition s;
    uint32_t seed = 11;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        s.data.push_back(int16_t(int32_t(seed >> 16) - 32768));
    }
    s.sampleRate = 30011;
    s.originalPitch = 69;
    s.loopStart = 50;
    s.loopEnd = 550;
    const int32_t handle = load(
        "noise.sf2", soundfont({{s, {genValue(GEN_PAN, -500), genValue(GEN_SAMPLE_MODES, 1)}}}));
    const std::vector<int16_t> data = [&] {
        std::vector<int16_t> d = s.data;
        d.resize(d.size() + 46, 0); // the writer's trailing zeros
        return d;
    }();
    static const playermodel::Sinc sinc;
    const struct {
        int32_t pin;
        playermodel::Kind kind;
    } cases[] = {{0, playermodel::Kind::None},   {2, playermodel::Kind::Linear},
                 {1, playermodel::Kind::Linear}, {7, playermodel::Kind::Linear},
                 {4, playermodel::Kind::Cubic},  {8, playermodel::Kind::Sinc8}};
    for (const auto& c : cases) {
        newPlayer();
        left_.clear();
        playNote(handle, 0.5f, 0.8f, c.pin);
        run(12);
        playermodel::Layer m;
        m.data = &data;
        m.increment = uint32_t(double(float(30011u) / kRate) * 16777216.0);
        m.phase = 0u - m.increment;
        m.loopStart = 50;
        m.loopEnd = m.limit = 550;
        m.end = 600;
        m.mode = 1;
        m.leftGain = 1.0f;
        for (size_t n = 0; n < left_.size(); ++n) {
            float ml, mr;
            playermodel::step(m, true, c.kind, sinc, ml, mr);
            ASSERT_NEAR(left_[n], ml, 4e-7f) << "pin " << c.pin << " sample " << n;
        }
    }
}

TEST_F(Player, AHandleChangeDuringANoteWaitsForTheNextNote) {
    auto font = [](int16_t v) {
        return soundfont({{looped(constantSample(300, v), 10, 290),
                           {hardLeft(), genValue(GEN_SAMPLE_MODES, 1)}}});
    };
    const int32_t a = load("a.sf2", font(1000));
    playNote(a, 0.5f);
    run();
    const int32_t b = load("b.sf2", font(3000)); // the loader lets go of a; the note holds it
    ASSERT_NE(a, b);
    player_->setInt(PIN_HANDLE, b, 10);
    run();
    EXPECT_EQ(left_[kBlock + 40], 1000.0f * kUnit);
    setConstant(PIN_GATE, 0.0f, 0);
    run();
    setConstant(PIN_GATE, 1.0f, 5);
    run();
    EXPECT_EQ(left_[3 * kBlock + 4], 1000.0f * kUnit);
    EXPECT_EQ(left_[3 * kBlock + 6], 3000.0f * kUnit);
}

// The player holds the loader's selection for as long as its note sounds. What the host can see
// of the plug-in's store: a loader that asks for a file still in the store does not read it.
TEST_F(Player, ANoteKeepsItsSelectionUntilItEndsAfterTheLoaderMovedOn) {
    sf2::writer::SampleDefinition s = constantSample(200, 900);
    s.originalPitch = 69;
    const int32_t handle = load("held.sf2", soundfont({{s, {}}}));
    writeFont("other.sf2", soundfont({{constantSample(10, 1), {}}}));
    playNote(handle, 0.5f); // 200 samples: ends in block 3
    run();
    ASSERT_NE(loadWith(*loader_, "other.sf2"), handle); // the loader lets go of held.sf2

    ProcessingDriver& second = addLoader();
    const int32_t again = loadWith(second, "held.sf2");
    EXPECT_EQ(again, handle) << "the note still holds the entry";
    EXPECT_EQ(second.audioHost().files().counts().reads, 0) << "the file data was still loaded";
    loadWith(second, "other.sf2"); // and lets go again

    run(3); // the note ends; its reference goes with it
    EXPECT_TRUE(
        playerAudio_.callsFor(AudioHostCall::Kind::PinStreaming, PIN_LEFT).back().streaming ==
        false);
    ProcessingDriver& third = addLoader();
    loadWith(third, "held.sf2");
    EXPECT_GT(third.audioHost().files().counts().reads, 0) << "the entry went when the note ended";
}

TEST_F(Player, NoHandleOrNoZoneLeavesTheOutputsAsTheyWere) {
    // A silent start sends no streaming state: the outputs keep what the start event declared.
    const int32_t handle =
        load("narrow.sf2", soundfont({{constantSample(100, 5), {genKeyRange(0, 10)}}}));
    for (int32_t h : {-1, handle, 4242}) {
        newPlayer();
        left_.clear();
        playNote(h, 0.5f);
        run(2);
        for (const AudioHostCall& c : playerAudio_.callsOf(AudioHostCall::Kind::PinStreaming))
            EXPECT_FALSE(c.streaming) << h;
        EXPECT_TRUE(player_->sleeping()) << h;
    }
}

TEST_F(Player, OutputsAreDeclaredSilentAtActivationAndStart) {
    std::vector<std::pair<int32_t, bool>> seen;
    for (const AudioHostCall& c : playerAudio_.callsOf(AudioHostCall::Kind::PinStreaming))
        seen.emplace_back(c.pinId, c.streaming);
    // Activate (at construction), nothing else yet.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{{PIN_LEFT, false}, {PIN_RIGHT, false}}));
    run();
    seen.clear();
    for (const AudioHostCall& c : playerAudio_.callsOf(AudioHostCall::Kind::PinStreaming))
        seen.emplace_back(c.pinId, c.streaming);
    EXPECT_EQ(seen,
              (std::vector<std::pair<int32_t, bool>>{
                  {PIN_LEFT, false}, {PIN_RIGHT, false}, {PIN_LEFT, false}, {PIN_RIGHT, false}}));
}
