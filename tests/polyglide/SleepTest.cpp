// The module keeps writing its sample outputs for one block plus one sample after the last change,
// then asks the host to let it sleep; a change of either sample output wakes it.
#include "tests/polyglide/PolyglideFixture.h"

namespace polyglidetest {
namespace {

std::vector<uint32_t> sleepClocks(const OlderModuleHost& host) {
    std::vector<uint32_t> out;
    for (const auto& c : host.hostCalls(sdk2::HOST_SLEEP)) {
        out.push_back(c.clock);
    }
    return out;
}

TEST_F(PolyglideTest, SleepsOnceBlockSizePlusOneSamplesPassWithoutAChange) {
    for (int block : {64, 32, 7}) {
        SCOPED_TRACE(block);
        Settings s;
        s.blockSize = block;
        auto host = open(s); // the pin reports at clock 0 load the countdown with block + 1
        ASSERT_TRUE(host);
        host->run(block); // block samples: not yet
        EXPECT_TRUE(sleepClocks(*host).empty());
        host->processBlock(1); // the (block + 1)th sample
        EXPECT_EQ(sleepClocks(*host), (std::vector<uint32_t>{static_cast<uint32_t>(block)}));
        EXPECT_TRUE(host->asleep());
        // The sleep function took over the process entry.
        EXPECT_FALSE(host->hostCalls(sdk2::HOST_PROCESS_ENTRY_CHANGED).empty());
        host->run(3 * block);
        EXPECT_EQ(sleepClocks(*host).size(), 1u); // asleep: not called again
    }
}

// A note-on that changes a sample output wakes the module, which then writes the new value and
// sleeps again block + 1 samples later. A note-on that changes neither does not select the main
// function: the sleep function answers every call with another sleep request.
TEST_F(PolyglideTest, OnlySampleOutputChangesWakeTheModule) {
    struct Case {
        const char* name;
        int glideMode;
        int noteModMode;
        bool wakes;
    };
    const std::vector<Case> cases = {
        {"Chord glide", 1, 0, true},
        {"note modifier 3+", 2, 3, true},
        {"neither: Note glide, modifier Off", 2, 0, false},
    };
    constexpr int kBlock = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.blockSize = kBlock;
        s.glideMode = c.glideMode;
        s.noteModMode = c.noteModMode;
        auto host = open(s);
        ASSERT_TRUE(host);
        host->run(kBlock * 4);
        ASSERT_TRUE(host->asleep());
        host->clearCalls();
        const uint64_t noteAt = host->now() + 10;
        noteOn(*host, noteAt, 72);
        host->run(kBlock * 4);
        const auto sleeps = sleepClocks(*host);
        ASSERT_FALSE(sleeps.empty());
        if (c.wakes) {
            // Awake from the note-on; asleep again once block + 1 samples have passed.
            EXPECT_EQ(host->hostCalls(sdk2::HOST_PROCESS_ENTRY_CHANGED).size(), 2u);
            // The request comes in the process call that holds sample noteAt + kBlock (the
            // block + 1st since the change); calls start at block boundaries after the note's.
            EXPECT_EQ(sleeps.front(), (noteAt + kBlock) / kBlock * kBlock);
            const int32_t pin = c.glideMode == 1 ? PIN_GLIDE_RESET : PIN_NEW_NOTE_MODFX;
            const double expected = c.glideMode == 1 ? static_cast<float>((72 - 9) / 120.0) : 0.0;
            EXPECT_EQ(sampleAt(*host, pin, noteAt), expected);
            EXPECT_EQ(sampleAt(*host, pin, host->now() - 1), expected);
        } else {
            EXPECT_TRUE(host->hostCalls(sdk2::HOST_PROCESS_ENTRY_CHANGED).empty());
            EXPECT_EQ(sleeps.front(), noteAt);
        }
    }
}

} // namespace
} // namespace polyglidetest
