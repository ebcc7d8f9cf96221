// One General MIDI song from Debian's openttd-openmsx through TimGM6mb (Debian's
// timgm6mb-soundfont), neither written here.
#include "RenderFixture.h"

namespace {

using rendertest::readText;
using rendertest::readWav;
using rendertest::RenderTest;

const char* kSong = "/usr/share/games/openttd/baseset/openmsx/coconut_run2.mid";
const char* kSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr size_t kRate = 22050;

TEST_F(RenderTest, OpenmsxSongWithTimGM6mbIsAudibleFiniteAndDeterministic) {
    if (!std::filesystem::exists(kSong) || !std::filesystem::exists(kSoundfont)) {
        GTEST_SKIP() << "needs the openttd-openmsx and timgm6mb-soundfont packages";
    }
    // Half the usual sample rate keeps the two renders quick under the sanitizers.
    const std::vector<std::string> args{"render",   "--midi",   kSong,  "--sf2",
                                        kSoundfont, "--voices", "16",   "--interp",
                                        "4",        "--rate",   "22050"};
    auto first = args;
    first.insert(first.end(), {"-o", path("a.wav")});
    auto second = args;
    second.insert(second.end(), {"-o", path("b.wav")});
    const auto a = plughost(first);
    const auto b = plughost(second);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;

    const auto wav = readWav(path("a.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_TRUE(wav.finite());
    ASSERT_EQ(size_t(wav.rate), kRate);
    EXPECT_GT(wav.frames(), size_t(50 * kRate)); // the song lasts about a minute
    EXPECT_GT(wav.peak(), 0.01f);
    // Sound throughout, not one burst: most seconds carry signal.
    size_t audible = 0;
    for (size_t s = 0; s + 1 < wav.frames() / kRate; ++s) {
        float p = 0.0f;
        for (size_t k = s * kRate; k < (s + 1) * kRate; ++k) {
            p = std::max(p, std::fabs(wav.samples[2 * k]));
        }
        audible += p > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(audible, wav.frames() / kRate / 2);
    EXPECT_TRUE(readText(path("a.wav")) == readText(path("b.wav")));
}

} // namespace
