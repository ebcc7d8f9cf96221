// The module's sample clock holds 32 bits and wraps after 2^32 samples (27 hours at 44100 Hz, 1.5
// at 768000); the host reads every clock the module sends back as 64-bit host time (as plughost
// midi prints it), so what the module sends after the wrap lands after 2^32, not near 0.
#include "PolyglideFixture.h"

namespace polyglidetest {
namespace {

TEST_F(PolyglideTest, ClocksTheModuleSendsAfterItsClockWrapsAreLaterHostTimes) {
    Settings s;
    s.polyphonyActive = 1;
    s.startClock = 0xFFFFFF00u; // opened 256 samples before the wrap
    auto host = open(s);
    constexpr uint64_t kWrap = uint64_t(1) << 32;
    noteOn(*host, kWrap + 0x80, 62);
    noteOff(*host, kWrap + 0x100, 62);
    host->run(0x300);

    // The module's own clocks are small numbers again; read as host time they follow the wrap.
    ASSERT_EQ(midiOut(*host), (std::vector<Midi>{{0x80, 0x90, 62, 100}, {0x100, 0x80, 62, 0}}));
    std::vector<uint64_t> times;
    for (const auto& m : host->midiOut()) {
        times.push_back(host->hostTimeOf(m.clock));
    }
    EXPECT_EQ(times, (std::vector<uint64_t>{kWrap + 0x80, kWrap + 0x100}));
    // The voice number follows its note by Gate.Comp (3) samples, after the wrap as well.
    const auto voice = host->statusCalls(PIN_VOICE_ID);
    ASSERT_FALSE(voice.empty());
    EXPECT_EQ(host->hostTimeOf(voice.back().pointerClock()), kWrap + 0x83);
    // Clocks the module gave before the wrap stay before it.
    EXPECT_EQ(host->hostTimeOf(0xFFFFFF10u), kWrap - 0xF0);
}

} // namespace
} // namespace polyglidetest
