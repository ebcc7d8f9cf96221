// A compressed (SF3) SoundFont through the built plug-in: the loader decodes it, and the player
// plays the decoded samples at their pitch, loops them where the file says, and plays a stream
// that does not decode as silence.
#include "tests/player/PlayerRig.h"
#include "tests/support/VorbisFixtures.h"

#include <algorithm>
#include <cmath>

using namespace playertest;
using sf2::writer::genValue;

namespace {

constexpr uint16_t GEN_SAMPLE_MODES = 54;

// The fixture tone, recorded at 22050 Hz with root key 69: at pitch 0.5 it plays at half a
// sample per output sample, a period of 100 output samples.
sf2::writer::SampleDefinition compressedTone() {
    sf2::writer::SampleDefinition s;
    s.stream = testsupport::vorbisTone441();
    s.sampleType = 0x11;
    s.sampleRate = 22050;
    s.originalPitch = 69;
    s.loopStart = 1000; // one period, relative to the sample's start
    s.loopEnd = 1050;
    return s;
}

// Mean distance between rising zero crossings in [from, to), 0 with fewer than two.
double period(const std::vector<float>& x, size_t from, size_t to) {
    size_t first = 0, last = 0, count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            first = count == 0 ? i : first;
            last = i;
            ++count;
        }
    }
    return count < 2 ? 0.0 : double(last - first) / double(count - 1);
}

float peak(const std::vector<float>& x, size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

} // namespace

using CompressedPlayback = PlayerRig;

TEST_F(CompressedPlayback, TheDecodedToneSoundsAtItsPitchAndLoopsPastItsEnd) {
    // A plain sample first, so the tone's decoded samples do not start at 0 and its loop points
    // must be moved with it.
    sf2::writer::SampleDefinition first = constantSample(100, 0);
    const int32_t handle = load(
        "tone.sf3", soundfont({{first, {}}, {compressedTone(), {genValue(GEN_SAMPLE_MODES, 1)}}}));
    ASSERT_GE(handle, 0);
    playNote(handle, 0.5f, 0.8f, 1);
    run(250); // 16000 output samples; the tone's 4410 samples last 8820
    const float amplitude = 12000.0f * kUnit * std::sqrt(0.5f);
    EXPECT_NEAR(period(left_, 2000, 6000), 100.0, 0.5);
    EXPECT_NEAR(peak(left_, 2000, 6000), amplitude, 0.15f * amplitude);
    // Past the sample's end the one-period loop goes on with the same tone.
    EXPECT_NEAR(period(left_, 11000, 15000), 100.0, 0.5);
    EXPECT_NEAR(peak(left_, 11000, 15000), amplitude, 0.15f * amplitude);
    EXPECT_EQ(left_, right_);
}

TEST_F(CompressedPlayback, AStreamThatDoesNotDecodePlaysSilence) {
    sf2::writer::SampleDefinition broken = compressedTone();
    std::reverse(broken.stream.begin(), broken.stream.end());
    const int32_t handle =
        load("broken.sf3", soundfont({{broken, {genValue(GEN_SAMPLE_MODES, 1)}}}));
    ASSERT_GE(handle, 0);
    playNote(handle, 0.5f, 0.8f, 1);
    run(20);
    EXPECT_EQ(peak(left_, 0, left_.size()), 0.0f);
    EXPECT_EQ(peak(right_, 0, right_.size()), 0.0f);
}
