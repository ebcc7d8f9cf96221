// When a zone's left or right sample plays as a stereo pair, through the built plug-in: only with
// a partner that its link names inside the sample headers, of the other side, neither mono nor
// ROM. Otherwise it must sound exactly as the same sample marked mono, panned by the zone.
// Some widely used files (FluidR3_GM) link every left and right sample to sample 0, a mono one.
#include "tests/player/PlayerRig.h"

#include <utility>
#include <vector>

using namespace playertest;
using sf2::writer::genValue;

namespace {

constexpr uint16_t GEN_PAN = 17;
constexpr uint16_t kMono = 1, kRight = 2, kLeft = 4, kRom = 0x8000;

struct Half {
    uint16_t type, link;
};

// Sample 0 is mono; samples 1 and 2 are the two halves under test (the terminal record is 3).
// The zone names one of them, panned so that a mono layer's channels differ from each other.
Bytes pairingFont(const Half& first, const Half& second, uint16_t named) {
    sf2::writer::SampleDefinition samples[3] = {rampSample(300, -1), rampSample(300, 3),
                                                rampSample(300, 2)};
    const int16_t base[3] = {-3000, 1000, 5000};
    const Half halves[3] = {{kMono, 0}, first, second};
    sf2::writer::SoundfontWriter w;
    for (int i = 0; i < 3; ++i) {
        for (int16_t& v : samples[i].data)
            v = int16_t(v + base[i]);
        samples[i].originalPitch = 69; // pitch 0.5 plays at the recorded rate
        samples[i].sampleType = halves[i].type;
        samples[i].sampleLink = halves[i].link;
        w.addSample(samples[i]);
    }
    w.addInstrument("halves");
    w.addInstrumentZone({genValue(GEN_PAN, 200), sf2::writer::genSampleId(named)});
    w.addPreset("p", 0, 0);
    w.addPresetZone({sf2::writer::genInstrument(0)});
    return w.build();
}

class StereoPairing : public PlayerRig {
protected:
    // Both outputs of a note at the recorded rate, from a fresh player.
    std::pair<std::vector<float>, std::vector<float>> render(const std::string& name,
                                                             const Bytes& font) {
        const int32_t handle = load(name, font);
        EXPECT_GE(handle, 0) << name;
        newPlayer();
        left_.clear();
        right_.clear();
        playNote(handle, 0.5f);
        run(2);
        return {left_, right_};
    }
};

} // namespace

TEST_F(StereoPairing, OnlyAPartnerOfTheOtherSideInsideTheHeadersMakesAPair) {
    const struct {
        const char* what;
        Half first, second;
        uint16_t named;
        bool pairs;
    } cases[] = {
        {"left and right both linked to mono sample 0, left named",
         {kLeft, 0},
         {kRight, 0},
         1,
         false},
        {"left and right both linked to mono sample 0, right named",
         {kLeft, 0},
         {kRight, 0},
         2,
         false},
        {"a pair, left named", {kLeft, 2}, {kRight, 1}, 1, true},
        {"a pair, right named", {kLeft, 2}, {kRight, 1}, 2, true},
        {"link past the headers", {kLeft, 40}, {kRight, 1}, 1, false},
        {"link to the terminal record", {kLeft, 3}, {kRight, 1}, 1, false},
        {"link to itself", {kLeft, 1}, {kRight, 1}, 1, false},
        {"link to a sample of the same side", {kLeft, 2}, {kLeft, 1}, 1, false},
        {"right linked to a right", {kRight, 2}, {kRight, 1}, 2, false},
        {"link to a ROM sample", {kLeft, 2}, {kRom | kRight, 1}, 1, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto [l, r] =
            render("case" + std::to_string(i) + ".sf2", pairingFont(c.first, c.second, c.named));
        if (c.pairs) {
            // The right-hand sample leads; each output carries its own half, unpanned.
            for (size_t n = 0; n < 128; ++n) {
                ASSERT_EQ(l[n], float(1000 + 3 * int(n)) * kUnit) << c.what << " sample " << n;
                ASSERT_EQ(r[n], float(5000 + 2 * int(n)) * kUnit) << c.what << " sample " << n;
            }
            continue;
        }
        Half first = c.first, second = c.second;
        (c.named == 1 ? first : second).type = kMono;
        const auto [monoLeft, monoRight] =
            render("case" + std::to_string(i) + "mono.sf2", pairingFont(first, second, c.named));
        ASSERT_NE(monoLeft[5], 0.0f) << c.what;
        ASSERT_NE(monoLeft[5], monoRight[5]) << c.what << ": the pan shows in the reference";
        EXPECT_EQ(l, monoLeft) << c.what;
        EXPECT_EQ(r, monoRight) << c.what;
    }
}
