// The per-layer render loops, driven directly over hand-made layers and checked against the
// playback model.
#include "sampler/sound/RenderRoutines.h"
#include "sampler/sound/Tuning.h"

#include "tests/player/PlaybackModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using namespace sampler;
namespace pm = playermodel;

namespace {

const pm::Sinc& modelSinc() {
    static const pm::Sinc sinc;
    return sinc;
}

Interpolation toPlayer(pm::Kind k) {
    switch (k) {
    case pm::Kind::None:
        return Interpolation::None;
    case pm::Kind::Linear:
        return Interpolation::Linear;
    case pm::Kind::Cubic:
        return Interpolation::Cubic;
    case pm::Kind::Sinc8:
        return Interpolation::Sinc8;
    }
    return Interpolation::Linear;
}

// Deterministic noise-like sample data.
std::vector<int16_t> noise(size_t n, uint32_t seed = 7) {
    std::vector<int16_t> d(n);
    for (auto& v : d) {
        seed = seed * 1103515245u + 12345u;
        v = int16_t(int32_t(seed >> 16) - 32768);
    }
    return d;
}

struct LayerSetup {
    int64_t start, end, loopStart, loopEnd;
    int mode;
    uint32_t increment;
    int64_t offset = 0; // second channel, stereo when non-zero
    float leftGain = std::sqrt(0.5f), rightGain = std::sqrt(0.5f);
};

// The same layer for the player (addresses) and the model (indices).
struct Pair {
    SampleLayer layer;
    pm::Layer model;
};

Pair makePair(const std::vector<int16_t>& data, const LayerSetup& s, bool nearEdge) {
    Pair p;
    const int16_t* base = data.data();
    SampleLayer& l = p.layer;
    l.secondSample = s.offset != 0 ? 1 : -1;
    l.readPos = base + s.start;
    l.channelOffset = int32_t(s.offset);
    l.secondReadPos = l.readPos + s.offset;
    l.loopMode = uint8_t(s.mode);
    l.increment = int32_t(s.increment);
    l.phase = 0u - s.increment;
    l.loopStart = base + s.loopStart;
    l.loopEnd = base + s.loopEnd;
    l.end = base + s.end;
    l.limit = base + std::min(s.end, s.loopEnd);
    l.leftGain = s.leftGain;
    l.rightGain = s.rightGain;
    l.dataBegin = base;
    l.dataCount = uint32_t(data.size());
    l.nearDataEdge = nearEdge;

    pm::Layer& m = p.model;
    m.data = &data;
    m.pos = s.start;
    m.phase = l.phase;
    m.increment = s.increment;
    m.loopStart = s.loopStart;
    m.loopEnd = s.loopEnd;
    m.end = s.end;
    m.limit = std::min(s.end, s.loopEnd);
    m.mode = s.mode;
    m.offset = s.offset;
    m.stereo = s.offset != 0;
    m.leftGain = s.leftGain;
    m.rightGain = s.rightGain;
    return p;
}

// Renders layer over all of left and right (the same size) in sub-blocks of blockSize; a layer
// that has ended writes or adds zeros. The pitch input is read only when modulated.
void renderBlocks(SampleLayer& layer, Interpolation kind, bool modulated, bool add,
                  const float* pitch, std::vector<float>& left, std::vector<float>& right,
                  int blockSize, bool gateHigh = true) {
    const int count = int(left.size());
    for (int at = 0; at < count; at += blockSize) {
        LayerTarget t{left.data() + at,
                      right.data() + at,
                      modulated ? pitch + at : nullptr,
                      std::min(blockSize, count - at),
                      gateHigh,
                      &sincTable()};
        layerRenderFunction(kind, modulated, layer, add)(layer, t);
    }
}

// Renders count samples of layer in sub-blocks of blockSize, writing.
void render(SampleLayer& layer, Interpolation kind, std::vector<float>& left,
            std::vector<float>& right, int count, int blockSize, bool gateHigh = true) {
    left.assign(size_t(count), 99.0f);
    right.assign(size_t(count), 99.0f);
    renderBlocks(layer, kind, false, false, nullptr, left, right, blockSize, gateHigh);
}

} // namespace

// Every interpolation kind, mono and stereo, at several rates and loop modes, against the model.
TEST(RenderRoutines, MatchTheModelAcrossKindsRatesAndLoops) {
    const std::vector<int16_t> data = noise(4000);
    const LayerSetup setups[] = {
        {500, 1500, 700, 900, 1, 6000000},           // slow, looping
        {500, 1500, 700, 900, 1, 28215801},          // 2^(9/12), looping
        {500, 1500, 700, 900, 0, 56000000},          // fast, once
        {500, 1500, 600, 1400, 2, 16777216},         // exact rate, mode 2 plays once
        {500, 1500, 700, 705, 1, 90000000},          // loop shorter than a step
        {1000, 1400, 1100, 1300, 1, 20000000, -600}, // stereo, left channel 600 earlier
        {600, 1400, 700, 1000, 3, 13000000, 1200},   // stereo, loop mode 3 with gate high
    };
    const pm::Kind kinds[] = {pm::Kind::None, pm::Kind::Linear, pm::Kind::Cubic, pm::Kind::Sinc8};
    for (const LayerSetup& s : setups) {
        for (pm::Kind kind : kinds) {
            for (bool edge : {false, true}) {
                Pair p = makePair(data, s, edge);
                std::vector<float> left, right;
                render(p.layer, toPlayer(kind), left, right, 1000, 64);
                for (int i = 0; i < 1000; ++i) {
                    float ml, mr;
                    pm::step(p.model, true, kind, modelSinc(), ml, mr);
                    const bool exact = kind == pm::Kind::None || kind == pm::Kind::Linear;
                    if (exact) {
                        ASSERT_EQ(left[size_t(i)], ml) << int(kind) << " sample " << i;
                        ASSERT_EQ(right[size_t(i)], mr) << int(kind) << " sample " << i;
                    } else {
                        ASSERT_FLOAT_EQ(left[size_t(i)], ml) << int(kind) << " sample " << i;
                        ASSERT_FLOAT_EQ(right[size_t(i)], mr) << int(kind) << " sample " << i;
                    }
                }
                EXPECT_EQ(layerEnded(p.layer), p.model.ended);
            }
        }
    }
}

TEST(RenderRoutines, FirstSampleIsTheStartSampleForNoneLinearAndCubic) {
    std::vector<int16_t> data = noise(300);
    data[100] = 12345;
    for (Interpolation kind : {Interpolation::None, Interpolation::Linear, Interpolation::Cubic}) {
        Pair p = makePair(data, {100, 250, 0, 250, 0, 23456789, 0, 1.0f, 0.0f}, false);
        std::vector<float> left, right;
        render(p.layer, kind, left, right, 1, 1);
        EXPECT_EQ(left[0], 12345.0f / 65536.0f) << int(kind);
        EXPECT_EQ(right[0], 0.0f);
    }
}

TEST(RenderRoutines, LoopWrapKeepsTheOvershoot) {
    // Sample value = its index, so the nearest-sample output shows the read position.
    std::vector<int16_t> data(400);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = int16_t(i);
    Pair p = makePair(data, {199, 300, 100, 200, 1, 4u << 24, 0, 1.0f, 1.0f}, false);
    p.layer.phase = 0; // first step carries 4 samples: 199 -> 203
    std::vector<float> left, right;
    render(p.layer, Interpolation::None, left, right, 3, 3);
    EXPECT_EQ(left[0] * 65536.0f, 103.0f);
    EXPECT_EQ(left[1] * 65536.0f, 107.0f);
    EXPECT_EQ(p.layer.readPos - data.data(), 111);
    EXPECT_EQ(p.layer.secondReadPos, p.layer.readPos);
}

TEST(RenderRoutines, LoopModeThreeLoopsWhileTheGateIsHighThenPlaysToTheEnd) {
    std::vector<int16_t> data(400);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = int16_t(i);
    Pair p = makePair(data, {10, 100, 40, 60, 3, 1u << 24, 0, 1.0f, 1.0f}, false);
    std::vector<float> left, right;
    render(p.layer, Interpolation::None, left, right, 200, 32, true);
    for (int i = 0; i < 200; ++i) // 10..59, then 40..59 again and again
        ASSERT_EQ(left[size_t(i)] * 65536.0f, float(i < 50 ? 10 + i : 40 + (i - 50) % 20)) << i;
    const int64_t at = p.layer.readPos - data.data();
    render(p.layer, Interpolation::None, left, right, 200, 32, false);
    // The gate is low: on to the end (sample 99), then zeros, and the layer has ended.
    const int64_t remaining = 100 - at - 1;
    for (int i = 0; i < 200; ++i) {
        const float expected = i < remaining ? float(at + 1 + i) : 0.0f;
        ASSERT_EQ(left[size_t(i)] * 65536.0f, expected) << i;
    }
    EXPECT_TRUE(layerEnded(p.layer));
    EXPECT_EQ(p.layer.readPos, silentBlock());
    EXPECT_EQ(p.layer.increment, 0);
}

TEST(RenderRoutines, ModesZeroAndTwoPlayOnceAndEndMidBlock) {
    std::vector<int16_t> data(200, 1000);
    for (int mode : {0, 2}) {
        Pair p = makePair(data, {20, 70, 30, 50, mode, 1u << 24, 0, 1.0f, 1.0f}, false);
        // Mode 0/2 loop end is the end itself.
        p.layer.loopEnd = p.layer.end;
        p.layer.limit = p.layer.end;
        std::vector<float> left, right;
        render(p.layer, Interpolation::None, left, right, 64, 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(left[size_t(i)], i < 50 ? 1000.0f / 65536.0f : 0.0f) << mode << " " << i;
        EXPECT_TRUE(layerEnded(p.layer));
    }
}

TEST(RenderRoutines, LaterLayersAddAndEndedLayersAddNothing) {
    std::vector<int16_t> data(300, 2000);
    Pair a = makePair(data, {0, 200, 0, 200, 0, 1u << 24, 0, 1.0f, 0.5f}, true);
    Pair b = makePair(data, {100, 110, 0, 110, 0, 1u << 24, 0, 0.25f, 1.0f}, false);
    std::vector<float> left(32, 0.0f), right(32, 0.0f);
    LayerTarget t{left.data(), right.data(), nullptr, 32, true, &sincTable()};
    layerRenderFunction(Interpolation::Linear, false, a.layer, false)(a.layer, t);
    layerRenderFunction(Interpolation::Linear, false, b.layer, true)(b.layer, t);
    const float v = 2000.0f / 65536.0f;
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(left[size_t(i)], v + (i < 10 ? 0.25f * v : 0.0f)) << i;
        EXPECT_EQ(right[size_t(i)], 0.5f * v + (i < 10 ? v : 0.0f)) << i;
    }
    EXPECT_TRUE(layerEnded(b.layer));
}

TEST(RenderRoutines, NeighboursOutsideTheDataReadAsZero) {
    // A layer over the whole data: sinc reads 3 before the first and 4 after the last sample.
    // The data lives in its own allocation, so a stray read shows under AddressSanitizer.
    const std::vector<int16_t> data = noise(64, 3);
    const pm::Kind kinds[] = {pm::Kind::Cubic, pm::Kind::Sinc8, pm::Kind::Linear};
    for (pm::Kind kind : kinds) {
        Pair p = makePair(data, {0, 64, 0, 64, 1, 7000000}, true);
        std::vector<float> left, right;
        render(p.layer, toPlayer(kind), left, right, 500, 50);
        for (int i = 0; i < 500; ++i) {
            float ml, mr;
            pm::step(p.model, true, kind, modelSinc(), ml, mr);
            ASSERT_FLOAT_EQ(left[size_t(i)], ml) << int(kind) << " " << i;
        }
    }
}

TEST(RenderRoutines, ModulatedRoutinesFollowThePitchSampleBySample) {
    std::vector<int16_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = int16_t(i);
    SampleLayer layer;
    layer.readPos = layer.loopStart = data.data();
    layer.secondReadPos = layer.readPos;
    layer.end = layer.loopEnd = layer.limit = data.data() + 3000;
    layer.refPitch = 0.5f;
    layer.scale = 10.0f;
    layer.rateRatio = 1.0f;
    layer.leftGain = layer.rightGain = 1.0f;
    layer.dataBegin = data.data();
    layer.dataCount = 3000;
    std::vector<float> pitch(256), left(256), right(256);
    for (size_t i = 0; i < pitch.size(); ++i)
        pitch[i] = 0.5f + 0.3f * float(std::sin(double(i) * 0.05));
    LayerTarget t{left.data(), right.data(), pitch.data(), 256, false, &sincTable()};
    layerRenderFunction(Interpolation::None, true, layer, false)(layer, t);
    // Model: the position advances by each sample's own rate, 2^((pitch - 0.5) * 10).
    uint64_t phase = 0;
    for (size_t i = 0; i < pitch.size(); ++i) {
        const double rate = std::exp2(double(pitch[i] - 0.5f) * 10.0);
        phase += uint64_t(rate * 16777216.0);
        ASSERT_EQ(left[i] * 65536.0f, float(phase >> 24)) << i;
    }
    EXPECT_EQ(uint32_t(layer.increment),
              uint32_t(std::exp2(double(pitch.back() - 0.5f) * 10.0) * 16777216.0));
}

// The modulated loops against the model for every kind, mono and stereo, looping and playing
// once, over sub-blocks of many lengths: each sample takes the increment of its own pitch value.
TEST(RenderRoutines, ModulatedMatchTheModelAcrossKindsAndSubBlocks) {
    const std::vector<int16_t> data = noise(6000, 11);
    const LayerSetup setups[] = {
        {500, 5500, 700, 900, 1, 0},                    // mono, short loop
        {1000, 5000, 1200, 1233, 1, 0, 0, 1.0f, 0.25f}, // mono, loop of 33 samples
        {500, 1500, 700, 900, 0, 0},                    // plays once and ends inside a sub-block
        {1000, 4400, 1100, 1300, 1, 0, -600},           // stereo, left channel 600 earlier
    };
    const pm::Kind kinds[] = {pm::Kind::None, pm::Kind::Linear, pm::Kind::Cubic, pm::Kind::Sinc8};
    const float refPitch = 0.43f, scale = 10.0f, rateRatio = 0.75f;
    std::vector<float> pitch(1200);
    for (size_t i = 0; i < pitch.size(); ++i)
        pitch[i] = 0.5f + 0.12f * float(std::sin(double(i) * 0.031)) + (i % 7 == 0 ? 0.01f : 0.0f);
    for (const LayerSetup& s : setups) {
        for (pm::Kind kind : kinds) {
            for (int blockSize : {1, 5, 31, 32, 33, 64, 100, 257}) {
                Pair p = makePair(data, s, false);
                p.layer.refPitch = refPitch;
                p.layer.scale = scale;
                p.layer.rateRatio = rateRatio;
                const int count = int(pitch.size());
                std::vector<float> left(size_t(count), 99.0f), right(size_t(count), 99.0f);
                renderBlocks(p.layer, toPlayer(kind), true, false, pitch.data(), left, right,
                             blockSize);
                for (int i = 0; i < count; ++i) {
                    const float exponent = (pitch[size_t(i)] - refPitch) * scale;
                    p.model.increment =
                        uint32_t(std::exp2(double(exponent)) * double(rateRatio) * 16777216.0);
                    float ml, mr;
                    pm::step(p.model, true, kind, modelSinc(), ml, mr); // zeros once ended
                    if (kind == pm::Kind::None || kind == pm::Kind::Linear) {
                        ASSERT_EQ(left[size_t(i)], ml) << int(kind) << " " << blockSize << " " << i;
                        ASSERT_EQ(right[size_t(i)], mr)
                            << int(kind) << " " << blockSize << " " << i;
                    } else {
                        ASSERT_FLOAT_EQ(left[size_t(i)], ml)
                            << int(kind) << " " << blockSize << " " << i;
                        ASSERT_FLOAT_EQ(right[size_t(i)], mr)
                            << int(kind) << " " << blockSize << " " << i;
                    }
                }
                EXPECT_EQ(layerEnded(p.layer), p.model.ended) << int(kind) << " " << blockSize;
                EXPECT_EQ(p.model.ended, s.mode == 0) << "the once-only layer ends in the test";
            }
        }
    }
}

// Long runs are interpolated four samples at a time; sub-blocks of fewer than four samples never
// are. Both must give the same bits, for every kind, fixed and modulated pitch, mono and stereo,
// writing and adding.
TEST(RenderRoutines, FourAtOnceGivesTheSameBitsAsOneAtATime) {
    const std::vector<int16_t> data = noise(6000, 5);
    const LayerSetup setups[] = {
        {500, 5500, 700, 4100, 1, 28215801},         // mono, looping
        {1000, 5000, 1200, 1233, 1, 9000000},        // mono, a loop of 33 samples
        {1000, 4400, 1100, 3300, 1, 19000000, -600}, // stereo
        {600, 2000, 0, 2000, 0, 50000000, 0, 0.3f},  // plays once and ends
    };
    std::vector<float> pitch(2000);
    for (size_t i = 0; i < pitch.size(); ++i)
        pitch[i] = 0.5f + 0.1f * float(std::sin(double(i) * 0.02));
    auto renderAll = [&](const LayerSetup& s, Interpolation kind, bool modulated, bool add,
                         int blockSize, std::vector<float>& left, std::vector<float>& right) {
        Pair p = makePair(data, s, false);
        p.layer.refPitch = 0.45f;
        p.layer.scale = 10.0f;
        p.layer.rateRatio = 0.8f;
        left.assign(pitch.size(), 0.125f); // what adding layers add to
        right.assign(pitch.size(), -0.25f);
        renderBlocks(p.layer, kind, modulated, add, pitch.data(), left, right, blockSize);
    };
    for (const LayerSetup& s : setups)
        for (Interpolation kind : {Interpolation::None, Interpolation::Linear, Interpolation::Cubic,
                                   Interpolation::Sinc8})
            for (bool modulated : {false, true})
                for (bool add : {false, true}) {
                    std::vector<float> oneLeft, oneRight, fourLeft, fourRight;
                    renderAll(s, kind, modulated, add, 3, oneLeft, oneRight);
                    renderAll(s, kind, modulated, add, 97, fourLeft, fourRight);
                    for (size_t i = 0; i < oneLeft.size(); ++i) {
                        ASSERT_EQ(std::bit_cast<uint32_t>(fourLeft[i]),
                                  std::bit_cast<uint32_t>(oneLeft[i]))
                            << int(kind) << " " << modulated << add << " sample " << i;
                        ASSERT_EQ(std::bit_cast<uint32_t>(fourRight[i]),
                                  std::bit_cast<uint32_t>(oneRight[i]))
                            << int(kind) << " " << modulated << add << " sample " << i;
                    }
                }
}

TEST(RenderRoutines, InterpolationPinValues) {
    EXPECT_EQ(interpolationFromPin(0), Interpolation::None);
    EXPECT_EQ(interpolationFromPin(4), Interpolation::Cubic);
    EXPECT_EQ(interpolationFromPin(8), Interpolation::Sinc8);
    for (int v : {1, 2, 3, 5, 7, 9, -1, 1000})
        EXPECT_EQ(interpolationFromPin(v), Interpolation::Linear) << v;
}

// Each wide form of the loops (four at a time in SSE2, eight at a time in AVX2) against the
// one-at-a-time form, forced through layerRenderFunction's code: the same bits in every output
// sample and the same state afterwards, for every kind at fixed and modulated pitch, mono and
// stereo, writing and adding, in the middle of the data and at its edges, over sub-blocks of many
// lengths (the total an odd one). A form this processor cannot run is reported as skipped.
class WideRenderCode : public testing::TestWithParam<RenderCode> {};

TEST_P(WideRenderCode, GivesTheSameBitsAsOneAtATime) {
    const RenderCode code = GetParam();
    if (!renderCodeAvailable(code))
        GTEST_SKIP() << "this processor or build lacks render code " << int(code);
    const std::vector<int16_t> data = noise(6000, 17);
    const struct {
        const char* name;
        LayerSetup setup;
        bool nearEdge;
    } layers[] = {
        {"middle, looping", {500, 5500, 700, 4100, 1, 28215801, 0, 0.8f, 0.3f}, false},
        {"short loop", {1000, 5000, 1200, 1209, 1, 9000001}, false},
        {"slow", {2000, 5000, 2100, 3000, 1, 1234567}, false},
        {"fast", {100, 5900, 200, 5800, 1, 160000000}, false},
        {"stereo, left earlier", {1000, 4400, 1100, 3300, 1, 19000000, -600}, false},
        {"stereo, left later", {300, 3000, 400, 2900, 3, 16777216, 2500}, false},
        {"plays once and ends", {600, 2000, 0, 2000, 0, 50000000, 0, 0.3f}, false},
        {"from the data's first sample", {0, 3000, 10, 2000, 1, 14000000}, true},
        {"to the data's last sample", {5000, 6000, 5100, 6000, 1, 21000000}, true},
        {"stereo at both edges", {0, 3000, 2990, 3000, 1, 17000000, 3000}, true},
    };
    const Interpolation kinds[] = {Interpolation::None, Interpolation::Linear, Interpolation::Cubic,
                                   Interpolation::Sinc8};
    constexpr int kCount = 1999;
    std::vector<float> pitch(kCount);
    for (size_t i = 0; i < pitch.size(); ++i)
        pitch[i] = 0.5f + 0.1f * float(std::sin(double(i) * 0.02)) + (i % 13 == 0 ? 0.02f : 0.0f);
    struct Rendered {
        std::vector<float> left, right;
        SampleLayer layer;
    };
    auto renderWith = [&](RenderCode c, const LayerSetup& s, bool nearEdge, Interpolation kind,
                          bool modulated, bool add, int blockSize) {
        Pair p = makePair(data, s, nearEdge);
        p.layer.refPitch = 0.45f;
        p.layer.scale = 10.0f;
        p.layer.rateRatio = 0.8f;
        Rendered r{std::vector<float>(kCount, 0.125f), std::vector<float>(kCount, -0.25f), {}};
        for (int at = 0; at < kCount; at += blockSize) {
            LayerTarget t{r.left.data() + at,
                          r.right.data() + at,
                          modulated ? pitch.data() + at : nullptr,
                          std::min(blockSize, kCount - at),
                          true,
                          &sincTable()};
            layerRenderFunction(kind, modulated, p.layer.isStereo(), add, p.layer.nearDataEdge,
                                c)(p.layer, t);
        }
        r.layer = p.layer;
        return r;
    };
    for (const auto& l : layers)
        for (Interpolation kind : kinds)
            for (bool modulated : {false, true})
                for (bool add : {false, true}) {
                    const Rendered one = renderWith(RenderCode::OneAtATime, l.setup, l.nearEdge,
                                                    kind, modulated, add, 64);
                    for (int blockSize : {1, 7, 8, 9, 31, 64, 100, 257, kCount}) {
                        const Rendered wide =
                            renderWith(code, l.setup, l.nearEdge, kind, modulated, add, blockSize);
                        const auto where = [&](size_t i) {
                            return testing::Message()
                                   << l.name << ", kind " << int(kind) << ", modulated "
                                   << modulated << ", add " << add << ", block " << blockSize
                                   << ", sample " << i;
                        };
                        for (size_t i = 0; i < size_t(kCount); ++i) {
                            ASSERT_EQ(std::bit_cast<uint32_t>(wide.left[i]),
                                      std::bit_cast<uint32_t>(one.left[i]))
                                << where(i);
                            ASSERT_EQ(std::bit_cast<uint32_t>(wide.right[i]),
                                      std::bit_cast<uint32_t>(one.right[i]))
                                << where(i);
                        }
                        // An ended layer's state only keeps it silent; it depends on the
                        // sub-blocks it was rendered in after the end.
                        ASSERT_EQ(layerEnded(wide.layer), layerEnded(one.layer)) << where(0);
                        if (layerEnded(one.layer))
                            continue;
                        EXPECT_EQ(wide.layer.readPos, one.layer.readPos) << where(0);
                        EXPECT_EQ(wide.layer.phase, one.layer.phase) << where(0);
                        EXPECT_EQ(wide.layer.increment, one.layer.increment) << where(0);
                    }
                }
}

// The forced form is the one that runs: each wide form is a loop of its own, and the player's
// default is the widest the processor has.
TEST_P(WideRenderCode, IsItsOwnLoopAndTheDefaultIsTheWidest) {
    const RenderCode code = GetParam();
    if (!renderCodeAvailable(code))
        GTEST_SKIP() << "this processor or build lacks render code " << int(code);
    EXPECT_GE(int(widestRenderCode()), int(code));
    for (bool modulated : {false, true}) {
        const auto wide =
            layerRenderFunction(Interpolation::Sinc8, modulated, false, false, false, code);
        EXPECT_NE(wide, layerRenderFunction(Interpolation::Sinc8, modulated, false, false, false,
                                            RenderCode::OneAtATime));
        EXPECT_EQ(layerRenderFunction(Interpolation::Sinc8, modulated, false, false, false,
                                      widestRenderCode()),
                  layerRenderFunction(Interpolation::Sinc8, modulated, false, false, false));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WideRenderCode,
                         testing::Values(RenderCode::FourWide, RenderCode::EightWide),
                         [](const testing::TestParamInfo<RenderCode>& info) {
                             return info.param == RenderCode::FourWide ? "FourWide" : "EightWide";
                         });
