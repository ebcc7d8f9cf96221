// The shared store: handles, sharing of loaded files, reference counts and the soundfontUser rules.
#include "sampler/soundfont/SoundfontStore.h"
#include "sampler/soundfont/SoundfontUser.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

// Presets 0 and 1 in bank 0, preset 0 in bank 128 (one zone each).
SoundfontWriter threePresets() {
    // Returning the writer unbuilt lets each test call build() again, so every MemoryHostFile gets
    // its own byte buffer and its own read and close counts.
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {1, 2, 3};
    w.addSample(s);
    w.addInstrument("i");
    w.addInstrumentZone({genSampleId(0)});
    // Three presets plus the terminal header give a preset header count of 4, which the later test
    // checks after a release.
    for (auto [bank, preset] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{128, 0}}) {
        w.addPreset("p", uint16_t(preset), uint16_t(bank));
        w.addPresetZone({genInstrument(0)});
    }
    return w;
}

} // namespace

TEST(SoundfontStore, TheSameCombinationTwiceIsOneHandleReadOnce) {
    SoundfontStore store;
    MemoryHostFile file(threePresets().build());
    // The store is keyed by path, bank and preset, so the second call finds the first entry and
    // neither reads nor closes the file again.
    const int32_t a = store.acquire(file, u"/sf/a.sf2", 0, 1);
    const int32_t b = store.acquire(file, u"/sf/a.sf2", 0, 1);
    ASSERT_GE(a, 0);
    EXPECT_LE(a, 32767);
    EXPECT_EQ(a, b);
    EXPECT_EQ(file.readCount, 1);
    EXPECT_EQ(file.closeCount, 0);
    const SoundfontEntry* e = store.lookup(a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handle, a);
    EXPECT_EQ(e->path, u"/sf/a.sf2");
    EXPECT_EQ(e->bank, 0);
    EXPECT_EQ(e->preset, 1);
    // Each acquire counts on the selection, but the selection holds the loaded data only once, so
    // the data count stays at 1.
    EXPECT_EQ(e->selection->refCount, 2);
    EXPECT_EQ(e->selection->preset, 1);
    EXPECT_EQ(e->selection->bank, 0);
    EXPECT_EQ(e->selection->data->refCount, 1);
    EXPECT_EQ(e->selection->zones.size(), 1u);
    EXPECT_EQ(store.size(), 1u);
}

TEST(SoundfontStore, AnotherPresetSharesTheLoadedFileAndOutlivesItsRelease) {
    SoundfontStore store;
    MemoryHostFile file(threePresets().build());
    const int32_t first = store.acquire(file, u"/sf/a.sf2", 0, 0);
    const int32_t second = store.acquire(file, u"/sf/a.sf2", 0, 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(file.readCount, 1);
    // The second preset of the same path reuses the already loaded data and adds one count to it
    // rather than reading the file again.
    SoundfontData* shared = store.lookup(first)->selection->data;
    EXPECT_EQ(store.lookup(second)->selection->data, shared);
    EXPECT_EQ(shared->refCount, 2);

    // Release returns what is left on the selection; at 0 the entry and its handle leave the
    // store, but the shared data only drops by one.
    EXPECT_EQ(store.release(first), 0);
    EXPECT_EQ(store.lookup(first), nullptr);
    ASSERT_NE(store.lookup(second), nullptr);
    EXPECT_EQ(shared->refCount, 1);
    EXPECT_EQ(shared->phdrCount, 4u); // still readable: not freed
}

TEST(SoundfontStore, ADifferentPathIsLoadedSeparately) {
    SoundfontStore store;
    MemoryHostFile one(threePresets().build());
    MemoryHostFile two(threePresets().build());
    const int32_t a = store.acquire(one, u"/sf/a.sf2", 0, 0);
    const int32_t b = store.acquire(two, u"/sf/A.sf2", 0, 0); // compared case-sensitively
    EXPECT_NE(a, b);
    // The differing path is a separate key, so the second file is read even though its bytes match
    // the first.
    EXPECT_EQ(two.readCount, 1);
    EXPECT_NE(store.lookup(a)->selection->data, store.lookup(b)->selection->data);
}

TEST(SoundfontStore, ReleaseCountsDownAndReportsUnknownHandles) {
    SoundfontStore store;
    MemoryHostFile file(threePresets().build());
    const int32_t h = store.acquire(file, u"x", 0, 0);
    // After acquire plus this retain, h holds a count of 2.
    store.retain(h);
    store.retain(h == 0 ? 1 : 0); // not in the store: nothing
    // Traced: negative handles give 0 and change nothing, an unheld handle in range gives -1, then
    // h gives 1, then 0 as it is removed, then -1 because it is unknown. The neighbour of h is
    // taken downward at 32767 so it stays in the handle range.
    const struct {
        int32_t handle;
        int32_t result;
    } steps[] = {{-1, 0}, {-7, 0}, {h + 1 > 32767 ? h - 1 : h + 1, -1}, {h, 1}, {h, 0}, {h, -1}};
    for (const auto& s : steps) {
        EXPECT_EQ(store.release(s.handle), s.result) << s.handle;
    }
    EXPECT_EQ(store.size(), 0u);
}

TEST(SoundfontStore, Preset128ExpandsNothingWhileBank128IsFound) {
    SoundfontStore store;
    MemoryHostFile file(threePresets().build());
    // The preset is recorded as -128, which no header carries, so nothing expands; bank 128
    // recorded as -128 still finds its preset.
    const int32_t preset128 = store.acquire(file, u"x", 0, 128);
    const int32_t bank128 = store.acquire(file, u"x", 128, 0);
    const int32_t missing = store.acquire(file, u"x", 5, 5);
    ASSERT_GE(preset128, 0);
    ASSERT_GE(bank128, 0);
    ASSERT_GE(missing, 0); // a preset the file lacks is still a valid, silent handle
    EXPECT_TRUE(store.lookup(preset128)->selection->zones.empty());
    EXPECT_EQ(store.lookup(preset128)->selection->preset, -128);
    EXPECT_EQ(store.lookup(bank128)->selection->zones.size(), 1u);
    EXPECT_EQ(store.lookup(bank128)->selection->bank, -128);
    EXPECT_TRUE(store.lookup(missing)->selection->zones.empty());
}

TEST(SoundfontStore, AFileThatDoesNotLoadAddsNothing) {
    SoundfontStore store;
    MemoryHostFile wave(riffForm("WAVE", {riffChunk("data", Bytes(4))}));
    EXPECT_EQ(store.acquire(wave, u"w.wav", 0, 0), -1);
    EXPECT_EQ(store.size(), 0u);
}

TEST(SoundfontStore, HandlesFollowTheCLibraryGenerator) {
    // rand() with the published rule and the default seed 1: 41, 18467, 6334, ...
    SoundfontStore store;
    MemoryHostFile file(threePresets().build());
    EXPECT_EQ(store.acquire(file, u"x", 0, 0), 41);
    EXPECT_EQ(store.acquire(file, u"x", 0, 1), 18467);
    EXPECT_EQ(store.acquire(file, u"x", 128, 0), 6334);
}

TEST(SoundfontStore, AFullHandleSpaceGivesMinusOneAndLeavesEverythingAsItWas) {
    SoundfontStore store;
    MemoryHostFile file(threePresets().build());
    // 256 banks x 128 presets: every handle taken, all sharing one loaded file.
    for (int32_t bank = 0; bank < 256; ++bank) {
        for (int32_t preset = 0; preset < 128; ++preset) {
            ASSERT_GE(store.acquire(file, u"x", bank, preset), 0);
        }
    }
    ASSERT_EQ(store.size(), 32768u);
    // With all 32768 handles taken, handle 0 must exist, so this lookup cannot be null.
    const SoundfontData* data = store.lookup(0)->selection->data;
    EXPECT_EQ(data->refCount, 32768);

    MemoryHostFile other(threePresets().build());
    // A new combination fails before any file is opened for reading, so the other file is never
    // read and no count moves.
    EXPECT_EQ(store.acquire(file, u"x", 256, 0), -1);
    EXPECT_EQ(store.acquire(other, u"y", 0, 0), -1);
    EXPECT_EQ(other.readCount, 0);
    EXPECT_EQ(data->refCount, 32768);
    EXPECT_EQ(store.size(), 32768u);
    // An existing combination is still handed out.
    EXPECT_GE(store.acquire(file, u"x", 3, 4), 0);
    // Once a handle is free, acquiring works again.
    EXPECT_EQ(store.release(17), 0);
    // Releasing 17 leaves exactly one free handle, so the next new combination can only receive
    // 17.
    EXPECT_EQ(store.acquire(file, u"x", 256, 0), 17);
}

TEST(SoundfontUser, ANoteKeepsItsSelectionAfterTheLoaderLetsGo) {
    SoundfontStore& store = soundfontStore();
    MemoryHostFile file(threePresets().build());
    // These calls go through the shared store returned by soundfontStore(), which the player below
    // also uses, so the test must leave it empty at the end.
    const int32_t h = acquireSoundfont(file, u"/user/test.sf2", 0, 0);
    ASSERT_GE(h, 0);
    {
        soundfontUser player;
        EXPECT_EQ(player.heldHandle(), -1);
        player.refreshHandle(h); // note start: retains
        EXPECT_EQ(store.lookup(h)->selection->refCount, 2);
        player.refreshHandle(h); // same value: nothing
        EXPECT_EQ(store.lookup(h)->selection->refCount, 2);
        // The loader's release leaves the count that the player retained, so the entry stays and
        // the note still sees it.
        EXPECT_EQ(releaseSoundfont(h), 1); // the loader lets go
        ASSERT_NE(player.heldEntry(), nullptr);
        player.releaseHeldHandle(); // the note ends
        EXPECT_EQ(player.heldHandle(), -1);
        EXPECT_EQ(lookupSoundfont(h), nullptr);
    }
    const int32_t again = acquireSoundfont(file, u"/user/test.sf2", 0, 0);
    {
        soundfontUser player;
        player.refreshHandle(again);
        // A change to -1 drops the held count without retaining anything for -1, leaving only the
        // acquire's count.
        player.refreshHandle(-1); // handle pin changed to none: released, -1 not retained
        EXPECT_EQ(store.lookup(again)->selection->refCount, 1);
        player.refreshHandle(again);
    } // destruction releases
    EXPECT_EQ(store.lookup(again)->selection->refCount, 1);
    // This last release brings the shared store back to empty for any later test in the process.
    EXPECT_EQ(releaseSoundfont(again), 0);
}

TEST(SoundfontStore, EveryPresetOfTheInstalledGeneralMidiSoundfontExpandsToZones) {
    const char* path = TIMGM6MB_PATH;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        GTEST_SKIP() << path << " is not installed (scripts/deps.sh installs it)";
    }
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryHostFile file(std::move(bytes));
    SoundfontStore store;
    const int32_t first = store.acquire(file, u"gm", 0, 0);
    ASSERT_GE(first, 0);
    const SoundfontData& data = *store.lookup(first)->selection->data;
    ASSERT_GT(data.phdrCount, 128u);
    ASSERT_GT(data.smplCount, 0u);
    // The last header is the terminal one and is skipped, as in the loader test.
    for (uint32_t i = 0; i + 1 < data.phdrCount; ++i) {
        PresetHeader h;
        ASSERT_TRUE(data.presetHeader(i, h));
        const int32_t handle = store.acquire(file, u"gm", h.bank, h.preset);
        ASSERT_GE(handle, 0);
        const PresetSelection& s = *store.lookup(handle)->selection;
        EXPECT_FALSE(s.zones.empty()) << h.bank << "/" << h.preset;
        for (const ZoneRecord& z : s.zones) {
            SampleHeader sample;
            // The zone's sample id must name a sample header, and that header's end must lie
            // within the loaded sample data.
            EXPECT_TRUE(data.sampleHeader(uint16_t(z.generators[GEN_SAMPLE_ID]), sample));
            EXPECT_LE(sample.end, data.smplCount);
        }
    }
    // Every acquire after the first reuses the loaded data, so however many presets the file has,
    // it is read once.
    EXPECT_EQ(file.readCount, 1);
}
