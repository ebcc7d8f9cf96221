// Zones with arbitrary offsets, loop points, modes and rates must never make the player read
// outside the file's sample data (the data is its own allocation, so AddressSanitizer sees any
// stray read), and everything it writes is a finite value within full scale.
#include "sampler/sound/LayerBuilder.h"
#include "sampler/sound/RenderRoutines.h"

#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

// Four constant samples with lengths 40, 70, 100 and 130 and loop ends 30, 40, 50 and 60 give
// every round short bounds that random offsets can easily overrun.
TEST(RandomZones, NeverReadOutsideTheSampleData) {
    SoundfontWriter w;
    for (int i = 0; i < 4; ++i) {
        SampleDefinition s;
        s.data.assign(size_t(40 + 30 * i), int16_t(-32768 + 9000 * i));
        s.loopStart = uint32_t(5 * i);
        s.loopEnd = uint32_t(30 + 10 * i);
        s.sampleType = i == 2 ? 4 : i == 3 ? 2 : 1; // 2 and 3 are a stereo pair
        s.sampleLink = i == 2 ? 3 : i == 3 ? 2 : 0;
        w.addSample(s);
    }
    SoundfontData data;
    MemoryHostFile file(w.build());
    // Every round reads this one parsed data set, so a failed load stops the test here.
    ASSERT_EQ(loadSoundfont(data, file), 0);

    uint32_t seed = 1234;
    // A fixed-seed linear congruential draw, shifted by 8 and reduced to [0, range), so each run
    // repeats the same rounds.
    auto next = [&](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const int offsetGens[] = {GEN_START_ADDRS_OFFSET, GEN_END_ADDRS_OFFSET,
                              GEN_STARTLOOP_ADDRS_OFFSET, GEN_ENDLOOP_ADDRS_OFFSET};
    const int coarseGens[] = {GEN_START_ADDRS_COARSE_OFFSET, GEN_END_ADDRS_COARSE_OFFSET,
                              GEN_STARTLOOP_ADDRS_COARSE_OFFSET, GEN_ENDLOOP_ADDRS_COARSE_OFFSET};
    std::vector<float> left(97), right(97), pitch(97);
    int built = 0;
    for (int round = 0; round < 6000; ++round) {
        ZoneRecord z = ZoneRecord::withDefaults();
        z.generators[GEN_SAMPLE_ID] = int16_t(next(6)); // 4 and 5 are beyond the headers
        // One draw in four spans the full int16 range; the rest stay within -150..149, near the
        // sample bounds.
        for (int g : offsetGens)
            z.generators[g] =
                int16_t(next(4) == 0 ? int(next(65536)) - 32768 : int(next(300)) - 150);
        // Coarse offsets are nonzero in one round of eight, and then only -2..2.
        for (int g : coarseGens)
            z.generators[g] = int16_t(next(8) == 0 ? int(next(5)) - 2 : 0);
        z.generators[GEN_SAMPLE_MODES] = int16_t(next(4));
        z.generators[GEN_PAN] = int16_t(int(next(1400)) - 700);
        SampleLayer layer;
        // Rejected zones are skipped uncounted; the final check needs more than 1000 built layers.
        if (!buildLayer(z, data, layer))
            continue;
        ++built;
        tuneLayer(layer, z, data, 60, 44100.0f);
        const bool modulated = next(2);
        const auto kind = Interpolation(next(4));
        // Either a huge step (up to 0x7FFFFFFE) or a moderate one; the phase starts one increment
        // below zero.
        layer.increment = int32_t(next(2) ? next(0x7FFFFFFF) : next(0x3000000));
        layer.phase = 0u - uint32_t(layer.increment);
        // Pitch values lie within about -1.43..1.43.
        for (float& p : pitch)
            p = float(int(next(2000)) - 1000) / 700.0f;
        bool add = false;
        for (int block = 0; block < 4 && !layerEnded(layer); ++block) {
            // count is 0..96, within the 97-entry buffers.
            LayerTarget t{left.data(),       right.data(), pitch.data(),
                          int32_t(next(97)), next(2) == 1, &sincTable()};
            // The first block renders with add false and later ones with add true, so both
            // variants run.
            layerRenderFunction(kind, modulated, layer, add)(layer, t);
            add = true;
            for (int32_t i = 0; i < t.count; ++i) {
                ASSERT_TRUE(std::isfinite(left[size_t(i)]) && std::fabs(left[size_t(i)]) < 4.0f);
                ASSERT_TRUE(std::isfinite(right[size_t(i)]) && std::fabs(right[size_t(i)]) < 4.0f);
            }
            // The read pointer is checked only while the layer is live, and must stay inside the
            // loaded sample data.
            if (!layerEnded(layer)) {
                ASSERT_GE(layer.readPos, data.sampleData());
                ASSERT_LE(layer.readPos, data.sampleData() + data.smplCount);
            }
        }
    }
    EXPECT_GT(built, 1000);
}
