// The voice's lowpass filter: DC and low tones pass, a tone two octaves above the cutoff falls by
// about 24 dB, the resonance raises the cutoff's gain over a Butterworth filter's and lowers the
// whole by half its dB, the sides leave through the pan's four factors, a stretch filtered in
// pieces follows the stretch filtered whole, and a new resonance starts the filter from rest.
#include "host/voice/LowpassFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using plughost::voice::LowpassFilter;

constexpr double kRate = 44100.0;
constexpr int32_t kFrames = 8820;

float centsOf(double hz) {
    return float(1200.0 * std::log2(hz / 8.176));
}

struct Filtered {
    std::vector<float> left, right;
};

// A sine of `hz` (left) and its negative (right) through the filter, in pieces of `piece` samples.
Filtered filterSine(LowpassFilter& filter, double hz, float cutoffHz,
                    LowpassFilter::Pan pan = LowpassFilter::Pan{}, int32_t piece = kFrames) {
    std::vector<float> inLeft(kFrames), inRight(kFrames), cutoff(kFrames, centsOf(cutoffHz));
    for (int32_t k = 0; k < kFrames; ++k) {
        inLeft[size_t(k)] = float(std::sin(2.0 * M_PI * hz * k / kRate));
        inRight[size_t(k)] = -inLeft[size_t(k)];
    }
    Filtered run{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    const LowpassFilter::Stereo io{inLeft.data(),   inRight.data(),   cutoff.data(),
                                   run.left.data(), run.right.data(), pan};
    for (int32_t from = 0; from < kFrames; from += piece) {
        filter.process(io, from, std::min(kFrames, from + piece));
    }
    return run;
}

// The peak over the second half, once the filter has settled.
float settledPeak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (size_t k = samples.size() / 2; k < samples.size(); ++k) {
        peak = std::max(peak, std::fabs(samples[k]));
    }
    return peak;
}

TEST(LowpassFilter, PassesBelowTheCutoffAndFallsTwelveDecibelsAnOctaveAbove) {
    struct Case {
        double hz;
        float cutoffHz;
        float low, high; // the settled peak's bounds
    };
    for (const Case c :
         {Case{100.0, 1000.0f, 0.98f, 1.02f}, Case{4000.0, 1000.0f, 0.05f, 0.075f},
          Case{8000.0, 1000.0f, 0.012f, 0.018f}, Case{1000.0, 20000.0f, 0.98f, 1.02f}}) {
        LowpassFilter filter(kRate);
        const Filtered run = filterSine(filter, c.hz, c.cutoffHz);
        EXPECT_GT(settledPeak(run.left), c.low) << c.hz;
        EXPECT_LT(settledPeak(run.left), c.high) << c.hz;
        EXPECT_FLOAT_EQ(settledPeak(run.right), settledPeak(run.left)) << c.hz;
    }
}

TEST(LowpassFilter, TheResonanceRaisesTheCutoffAndLowersTheWholeByHalfItsDecibels) {
    for (const float db : {0.0f, 6.0f, 12.0f, 20.0f}) {
        LowpassFilter filter(kRate);
        filter.setResonance(db);
        // At the cutoff: a Q of 10^((dB - 3.01) / 20) (0 dB: Butterworth, -3.01 dB), the whole
        // response 10^(-dB / 40).
        const float atCutoff = float(std::pow(10.0, (db / 2.0 - 3.01) / 20.0));
        const Filtered cut = filterSine(filter, 2000.0, 2000.0f);
        EXPECT_NEAR(settledPeak(cut.left), atCutoff, 0.03f * atCutoff) << db;
        LowpassFilter low(kRate);
        low.setResonance(db);
        const float passband = float(std::pow(10.0, -db / 40.0));
        const Filtered below = filterSine(low, 50.0, 2000.0f);
        EXPECT_NEAR(settledPeak(below.left), passband, 0.01f * passband) << db;
    }
}

TEST(LowpassFilter, PansEachSideAndFiltersInPiecesAsWhole) {
    LowpassFilter whole(kRate);
    whole.setResonance(3.0f);
    const LowpassFilter::Pan pan{0.25f, 0.0f, 0.0f, 2.0f};
    const Filtered expected = filterSine(whole, 3000.0, 1500.0f, pan);
    for (const int32_t piece : {1, 2, 3, 31, 33, 64}) {
        LowpassFilter pieces(kRate);
        pieces.setResonance(3.0f);
        const Filtered run = filterSine(pieces, 3000.0, 1500.0f, pan, piece);
        for (size_t k = 0; k < run.left.size(); k += 7) {
            EXPECT_NEAR(run.left[k], expected.left[k], 1e-5f) << piece << " " << k;
            EXPECT_NEAR(run.right[k], expected.right[k], 1e-5f) << piece << " " << k;
        }
    }
    // The right side is the left one's negative, times 2 against 0.25.
    EXPECT_NEAR(expected.right[5000], -8.0f * expected.left[5000], 1e-5f);
    // Crossed factors: each output takes the other side (the input's right is its left negated),
    // and a mix of both.
    LowpassFilter plain(kRate), crossed(kRate), mixed(kRate);
    const Filtered straight = filterSine(plain, 3000.0, 1500.0f);
    const Filtered swapped = filterSine(crossed, 3000.0, 1500.0f, {0.0f, 1.0f, 1.0f, 0.0f});
    const Filtered both = filterSine(mixed, 3000.0, 1500.0f, {1.0f, 0.5f, 0.25f, 1.0f});
    for (size_t k = 100; k < straight.left.size(); k += 97) {
        EXPECT_NEAR(swapped.left[k], straight.right[k], 1e-6f) << k;
        EXPECT_NEAR(swapped.right[k], straight.left[k], 1e-6f) << k;
        EXPECT_NEAR(both.left[k], straight.left[k] + 0.5f * straight.right[k], 1e-6f) << k;
        EXPECT_NEAR(both.right[k], 0.25f * straight.left[k] + straight.right[k], 1e-6f) << k;
    }
}

TEST(LowpassFilter, ANewResonanceStartsTheFilterFromRest) {
    LowpassFilter filter(kRate);
    filterSine(filter, 200.0, 500.0f); // memory full of signal
    filter.setResonance(0.0f);
    std::vector<float> silence(64, 0.0f), cutoff(64, centsOf(500.0)), left(64), right(64);
    filter.process({silence.data(), silence.data(), cutoff.data(), left.data(), right.data(), {}},
                   0, 64);
    EXPECT_EQ(settledPeak(left), 0.0f);
    EXPECT_EQ(left[0], 0.0f);
}

// The cutoff thrown between 20 Hz and 20 kHz, at random every 32 samples or a little slower, at
// each resonance up to 96 dB, with loud noise going in: the filter never grows past what its
// resonance allows, so no setting and no speed of change makes it unstable.
TEST(LowpassFilter, StaysStableHoweverFastTheCutoffMovesAtEveryResonance) {
    constexpr int32_t kLong = 4 * kFrames;
    std::vector<float> noise(kLong), cutoff(kLong), left(kLong), right(kLong);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24); // 0..1
    };
    for (const int32_t hold : {32, 33, 96}) {
        for (int32_t k = 0; k < kLong; ++k) {
            noise[size_t(k)] = 2.0f * next() - 1.0f;
            cutoff[size_t(k)] = k % hold == 0 ? 1500.0f + 12000.0f * next() : cutoff[size_t(k - 1)];
        }
        for (const float db : {0.0f, 20.0f, 40.0f, 96.0f}) {
            LowpassFilter filter(kRate);
            filter.setResonance(db);
            filter.process({noise.data(),
                            noise.data(),
                            cutoff.data(),
                            left.data(),
                            right.data(),
                            {1.0f, 0.0f, 0.0f, -1.0f}},
                           0, kLong);
            const float peak = *std::max_element(left.begin(), left.end(), [](float a, float b) {
                return std::fabs(a) < std::fabs(b);
            });
            EXPECT_TRUE(std::isfinite(peak)) << hold << " " << db;
            EXPECT_LT(std::fabs(peak), 4.0f * float(std::pow(10.0, db / 20.0)))
                << hold << " " << db;
            EXPECT_EQ(right[kLong / 2], -left[kLong / 2]);
            EXPECT_EQ(filter.resets(), 0);
        }
    }
}

// A sample that is not finite spoils only its own stretch: the filter then starts again from rest,
// counts it, and filters what follows as before.
TEST(LowpassFilter, StartsAgainFromRestAfterAnInputThatIsNotFinite) {
    for (const float bad : {NAN, INFINITY}) {
        LowpassFilter filter(kRate);
        filter.setResonance(12.0f);
        std::vector<float> in(256, 0.5f), cutoff(256, centsOf(1000.0)), left(256), right(256);
        in[10] = bad;
        filter.process({in.data(), in.data(), cutoff.data(), left.data(), right.data(), {}}, 0,
                       256);
        EXPECT_EQ(filter.resets(), 1);
        for (size_t k = 32; k < 256; ++k) {
            ASSERT_TRUE(std::isfinite(left[k])) << k;
        }
        EXPECT_NEAR(left[255], 0.5f * std::pow(10.0f, -12.0f / 40.0f), 0.1f); // DC passes again
    }
}

// Two voices of mono samples filtered at once give each voice the very bits it gets alone:
// cutoffs that move differently, different resonances and pans, odd lengths, a voice whose input
// turns non-finite (its restart stays its own), in pieces that end inside a coefficient period.
// A stereo voice's sides are not alike; a mono one's are until its memory parts them.
TEST(LowpassFilter, TwoMonoVoicesAtOnceGiveEachTheBitsItGetsAlone) {
    constexpr int32_t n = 1001;
    struct Voice {
        float resonance;
        LowpassFilter::Pan pan;
        double hz;
        double cutoffHz;
        double sweep; // octaves over the run
        bool bad;     // one sample not finite
    };
    const Voice voices[][2] = {
        {{0.0f, {}, 440.0, 800.0, 0.0, false},
         {12.0f, {0.7f, 0.2f, 0.3f, 0.9f}, 97.0, 3000.0, 3.0, false}},
        {{20.0f, {0.5f, 0.5f, 0.25f, 0.75f}, 5000.0, 200.0, -2.0, false},
         {3.0f, {}, 61.0, 9000.0, 1.0, true}},
    };
    for (const auto& pair : voices) {
        std::vector<float> in[2], cutoff[2], alone[2][2], together[2][2];
        for (int v = 0; v < 2; ++v) {
            const Voice& d = pair[v];
            in[v].resize(n);
            cutoff[v].resize(n);
            for (int side = 0; side < 2; ++side) {
                alone[v][side].resize(n);
                together[v][side].resize(n);
            }
            for (int32_t k = 0; k < n; ++k) {
                in[v][size_t(k)] = float(std::sin(2.0 * M_PI * d.hz * k / kRate));
                cutoff[v][size_t(k)] = centsOf(d.cutoffHz * std::exp2(d.sweep * k / n));
            }
            if (d.bad) {
                in[v][300] = NAN;
            }
        }
        const auto io = [&](int v, std::vector<float>(&out)[2][2]) {
            return LowpassFilter::Stereo{in[v].data(),     in[v].data(),     cutoff[v].data(),
                                         out[v][0].data(), out[v][1].data(), pair[v].pan};
        };
        LowpassFilter one[2] = {LowpassFilter(kRate), LowpassFilter(kRate)};
        LowpassFilter two[2] = {LowpassFilter(kRate), LowpassFilter(kRate)};
        for (int v = 0; v < 2; ++v) {
            one[v].setResonance(pair[v].resonance);
            two[v].setResonance(pair[v].resonance);
        }
        for (int32_t from = 0; from < n; from += 77) {
            const int32_t to = std::min(n, from + 77);
            ASSERT_TRUE(two[0].sidesAlike(io(0, together), from, to));
            ASSERT_TRUE(two[1].sidesAlike(io(1, together), from, to));
            for (int v = 0; v < 2; ++v) {
                one[v].process(io(v, alone), from, to);
            }
            LowpassFilter::processTwoAlike(two[0], io(0, together), two[1], io(1, together), from,
                                           to);
        }
        for (int v = 0; v < 2; ++v) {
            EXPECT_EQ(two[v].resets(), one[v].resets());
            for (int side = 0; side < 2; ++side) {
                for (int32_t k = 0; k < n; ++k) {
                    const float a = alone[v][side][size_t(k)], b = together[v][side][size_t(k)];
                    ASSERT_TRUE(std::memcmp(&a, &b, sizeof a) == 0)
                        << "voice " << v << " side " << side << " sample " << k << ": " << a
                        << " alone, " << b << " together";
                }
            }
        }
    }
    // Four at once (the AVX form where the processor has it) as well.
    {
        std::vector<float> in[4], cutoff[4], alone[4][2], together[4][2];
        LowpassFilter one[4] = {LowpassFilter(kRate), LowpassFilter(kRate), LowpassFilter(kRate),
                                LowpassFilter(kRate)};
        LowpassFilter four[4] = {LowpassFilter(kRate), LowpassFilter(kRate), LowpassFilter(kRate),
                                 LowpassFilter(kRate)};
        LowpassFilter::Stereo aloneIo[4], togetherIo[4];
        for (int v = 0; v < 4; ++v) {
            const Voice& d = voices[v / 2][v % 2];
            in[v].resize(n);
            cutoff[v].resize(n);
            for (int32_t k = 0; k < n; ++k) {
                in[v][size_t(k)] = float(std::sin(2.0 * M_PI * d.hz * k / kRate));
                cutoff[v][size_t(k)] = centsOf(d.cutoffHz * std::exp2(d.sweep * k / n));
            }
            if (d.bad) {
                in[v][500] = INFINITY;
            }
            for (int side = 0; side < 2; ++side) {
                alone[v][side].resize(n);
                together[v][side].resize(n);
            }
            aloneIo[v] = {in[v].data(),       in[v].data(),       cutoff[v].data(),
                          alone[v][0].data(), alone[v][1].data(), d.pan};
            togetherIo[v] = {in[v].data(),          in[v].data(),          cutoff[v].data(),
                             together[v][0].data(), together[v][1].data(), d.pan};
            one[v].setResonance(d.resonance);
            four[v].setResonance(d.resonance);
        }
        LowpassFilter* const filters[4] = {&four[0], &four[1], &four[2], &four[3]};
        const LowpassFilter::Stereo* const io[4] = {&togetherIo[0], &togetherIo[1], &togetherIo[2],
                                                    &togetherIo[3]};
        for (int32_t from = 0; from < n; from += 130) {
            const int32_t to = std::min(n, from + 130);
            for (int v = 0; v < 4; ++v) {
                one[v].process(aloneIo[v], from, to);
            }
            LowpassFilter::processFourAlike(filters, io, from, to);
        }
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(four[v].resets(), one[v].resets());
            for (int side = 0; side < 2; ++side) {
                ASSERT_TRUE(std::memcmp(alone[v][side].data(), together[v][side].data(),
                                        sizeof(float) * size_t(n)) == 0)
                    << "voice " << v << " of four, side " << side;
            }
        }
    }
    // A stereo input's sides are not alike; after it, a mono input's are not either, until the
    // filter rests.
    LowpassFilter filter(kRate);
    std::vector<float> left(64, 0.5f), right(64, -0.5f), cutoff(64, centsOf(500.0)), out(64),
        out2(64);
    const LowpassFilter::Stereo stereo{left.data(), right.data(), cutoff.data(),
                                       out.data(),  out2.data(),  {}};
    const LowpassFilter::Stereo mono{left.data(), left.data(), cutoff.data(),
                                     out.data(),  out2.data(), {}};
    EXPECT_TRUE(filter.sidesAlike(mono, 0, 64));
    EXPECT_FALSE(filter.sidesAlike(stereo, 0, 64));
    filter.process(stereo, 0, 64);
    EXPECT_FALSE(filter.sidesAlike(mono, 0, 64));
    filter.rest();
    EXPECT_TRUE(filter.sidesAlike(mono, 0, 64));
}

} // namespace
