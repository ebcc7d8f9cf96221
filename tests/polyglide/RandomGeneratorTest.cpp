// The note modifier's random generator: two library-wide words, mixed once with the millisecond
// tick count at the first open of any instance, then stepped once per draw. A fresh copy of the
// library (its own generator) is opened between two readings of the tick count; one tick count
// in that span must reproduce every fraction the module gives, at the 24 bits it keeps.
#include "tests/polyglide/PolyglideFixture.h"

#include "platform/TickCount.h"

#include <cmath>
#include <filesystem>

namespace polyglidetest {
namespace {

// The module's random generator rewritten from its rules: the two fixed start words, the mixing
// of the tick count into them, the draw, and the fraction in [0, 1) made from a draw.
struct Generator {
    uint32_t a = 0x65470132;
    uint32_t b = 0xEF89CDAB;
    explicit Generator(uint32_t t) {
        const uint32_t low = t & 0xFFFF;
        const uint32_t swapped = ((low & 0xFF) << 8) | (low >> 8);
        const uint32_t m = t ^ (swapped << 16);
        a += m;
        b += m;
        if (a == 0) {
            a = 0xAB89EFCD;
        }
    }
    double draw() {
        b ^= a;
        a += b;
        return static_cast<int32_t>(a) * std::ldexp(1.0, -32) + 0.5;
    }
};

TEST(PolyglideRandom, FractionsFollowTheGeneratorMixedWithTheTickCountAtTheFirstOpen) {
    // A private copy, so that no earlier instance in this process has mixed its generator yet.
    // It goes into the test's working directory (a temporary folder may forbid loading code),
    // else into the temporary folder.
    namespace fs = std::filesystem;
    const fs::path name = "jqpolyglide_random_" + std::to_string(plugkit::tickCountMs()) +
                          fs::path(pluginPath()).extension().string();
    fs::path copy;
    std::unique_ptr<OlderPlugin> plugin;
    std::string error;
    for (const fs::path& folder : {fs::current_path(), fs::temp_directory_path()}) {
        std::error_code failed;
        copy = folder / name;
        if (fs::copy_file(pluginPath(), copy, fs::copy_options::overwrite_existing, failed)) {
            plugin = OlderPlugin::load(copy.string(), error);
            if (plugin) {
                break;
            }
            fs::remove(copy, failed);
        }
    }
    ASSERT_TRUE(plugin) << error;

    OlderHostOptions options;
    auto host = OlderModuleHost::create(*plugin, options, error);
    ASSERT_TRUE(host) << error;
    host->setInput(PIN_NOTEMOD_MODE, 1); // "Rnd"
    host->setInput(PIN_NOTEMOD_LOW, 0.0);
    host->setInput(PIN_NOTEMOD_HIGH, 10.0); // scale 1: the value is the fraction itself
    const uint32_t before = plugkit::tickCountMs();
    host->open();
    const uint32_t after = plugkit::tickCountMs();
    constexpr int kNotes = 6;
    for (int i = 0; i < kNotes; ++i) {
        host->queueMidi(PIN_MIDI_IN, 100 + 100 * static_cast<uint64_t>(i),
                        sdk2::packMidi(0x90, static_cast<uint8_t>(60 + i), 100));
    }
    host->run(100 * (kNotes + 1));
    std::vector<double> fractions;
    for (const auto& c : host->statusCalls(PIN_NEW_NOTE_MODFX)) {
        if (c.pointerClock() != 0) {
            fractions.push_back(host->outputHistory(PIN_NEW_NOTE_MODFX).at(c.pointerClock()));
        }
    }
    ASSERT_EQ(fractions.size(), static_cast<size_t>(kNotes));

    int matches = 0;
    for (uint32_t t = before; t != after + 1; ++t) {
        Generator g(t);
        bool all = true;
        for (double f : fractions) {
            const double expected = g.draw();
            // The module keeps 24 bits of the fraction: at most one step of 2^-24 below it.
            all = all && f <= expected && expected - f < std::ldexp(1.0, -24);
        }
        matches += all ? 1 : 0;
    }
    EXPECT_GE(matches, 1) << "no tick count in " << before << ".." << after;
    host.reset();
    plugin.reset();
    fs::remove(copy);
}

} // namespace
} // namespace polyglidetest
