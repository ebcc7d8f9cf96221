// After activation nothing on JACK's process thread allocates or frees: plughost plays the test
// song (with --midi, then exits when its voices fall silent) with an allocator preloaded that
// counts the calls made inside the process callback once the first cycles have passed
// (AllocationCounter.cpp). The song starts notes on three channels, changes programs, moves the
// pedal and the wheel, so the voices' starts, ends and take-overs all happen on that thread.
#include "tests/play/PlayFixture.h"

#include <fstream>
#include <map>

namespace playtest {
namespace {

std::map<std::string, long> readCounts(const std::string& path) {
    std::map<std::string, long> counts;
    std::ifstream in(path);
    std::string name;
    long value = 0;
    while (in >> name >> value) {
        counts[name] = value;
    }
    return counts;
}

// A sanitizer's runtime must come first among the loaded libraries and brings its own allocator:
// the counter cannot be preloaded beside it, so sanitized builds leave the count to the others.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST_F(PlayTest, ProcessThreadNeitherAllocatesNorFreesAfterTheFirstCycles) {
    if (kSanitized) {
        GTEST_SKIP() << "the allocation counter cannot be preloaded beside a sanitizer's runtime";
    }
    // The song twice over, the second time with notes on every channel that have other zones.
    std::vector<SongEvent> song = testSong();
    for (int channel = 0; channel < 16; ++channel) {
        const int64_t at = 30000 + channel * 700;
        song.push_back({at, {uint8_t(0xC0 | channel), uint8_t(channel % 3)}});
        song.push_back({at + 1, {uint8_t(0x90 | channel), uint8_t(40 + channel), 100}});
        song.push_back({at + 5000, {uint8_t(0x80 | channel), uint8_t(40 + channel), 0}});
    }
    std::stable_sort(song.begin(), song.end(),
                     [](const SongEvent& a, const SongEvent& b) { return a.frame < b.frame; });
    ASSERT_TRUE(writeSong(song, path("song.mid")));
    auto play = startPlay({"--sf2", DEMO_SOUNDFONT, "--midi", path("song.mid")},
                          {std::string("LD_PRELOAD=") + PLAY_ALLOCATION_COUNTER,
                           "PLAY_ALLOCATIONS_FILE=" + path("counts.txt")});
    ASSERT_TRUE(play->started());
    ASSERT_EQ(play->wait(30.0), 0) << play->output();
    const auto counts = readCounts(path("counts.txt"));
    ASSERT_EQ(counts.count("cycles"), 1u) << "the counter was not loaded";
    // The song lasts about 1.5 s: some 1000 cycles of 64 frames.
    EXPECT_GT(counts.at("cycles"), 700);
    EXPECT_EQ(counts.at("allocations"), 0) << play->output();
    EXPECT_EQ(counts.at("frees"), 0);
}

} // namespace
} // namespace playtest
