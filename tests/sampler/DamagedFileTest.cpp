// Files whose indices, counts or bytes are wrong: every bad index is caught before use, the zone
// it belongs to is skipped, and no file crashes, hangs or makes the reader leave its buffers.
// (Run under AddressSanitizer, these also prove that nothing is read outside a copy.)
#include "sampler/soundfont/PresetSelection.h"
#include "sampler/soundfont/SoundfontStore.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

// Stores the value little-endian, low byte first, as the file does. at() throws std::out_of_range
// for an offset past the body, so a case aimed outside its chunk fails the test instead of writing
// past it.
void setU16(Bytes& body, size_t offset, uint16_t v) {
    body.at(offset) = uint8_t(v);
    body.at(offset + 1) = uint8_t(v >> 8);
}

// Two presets: preset 0 uses instruments 0 and 1 (one sample zone each), preset 1 instrument 1.
SoundfontWriter twoInstruments() {
    // Both samples hold the same four values, so only the sampleID read back tells the zones
    // apart. Instrument zero covers keys 0..63 and instrument one covers 64..127, so no key falls
    // in both.
    SoundfontWriter w;
    SampleDefinition s;
    s.data = {5, 6, 7, 8};
    w.addSample(s);
    w.addSample(s);
    w.addInstrument("zero");
    w.addInstrumentZone({genKeyRange(0, 63), genSampleId(0)});
    w.addInstrument("one");
    w.addInstrumentZone({genKeyRange(64, 127), genSampleId(1)});
    w.addPreset("both", 0, 0);
    w.addPresetZone({genInstrument(0)});
    w.addPresetZone({genInstrument(1)});
    w.addPreset("second", 1, 0);
    w.addPresetZone({genInstrument(1)});
    return w;
}

using Bodies = std::map<std::string, Bytes>;

// Holds each pdta chunk body by its id, so a case can overwrite bytes in one body or erase the
// body outright.
Bodies bodiesOf(const SoundfontWriter& w) {
    return {{"phdr", w.phdrBody()}, {"pbag", w.pbagBody()}, {"pmod", w.pmodBody()},
            {"pgen", w.pgenBody()}, {"inst", w.instBody()}, {"ibag", w.ibagBody()},
            {"imod", w.imodBody()}, {"igen", w.igenBody()}, {"shdr", w.shdrBody()}};
}

Bytes assemble(const SoundfontWriter& w, const Bodies& bodies) {
    std::vector<Bytes> chunks;
    // Walks a fixed list instead of the map, which would give the ids in alphabetical order. The
    // pdta chunks keep the writer's order, and an erased id is simply left out.
    for (const char* id :
         {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"}) {
        if (bodies.count(id)) {
            chunks.push_back(riffChunk(id, bodies.at(id)));
        }
    }
    // The sdta list stays intact in every case, so only the pdta damage differs between cases.
    return riffForm("sfbk", {w.sdtaList(), riffList("pdta", chunks)});
}

struct Result {
    bool found = false;
    std::vector<int> zoneSamples; // sampleID of each expanded zone, in list order
};

// Loads the image, then expands the preset in bank 0. A failed load leaves found false and no
// zones, which looks the same as a preset that is not there.
Result expand(const Bytes& image, int preset) {
    MemoryHostFile file(image);
    SoundfontData data;
    Result r;
    if (loadSoundfont(data, file) != 0) {
        return r;
    }
    PresetSelection selection;
    selection.data = &data;
    r.found = selection.rebuildZones(0, preset);
    for (const ZoneRecord& z : selection.zones) {
        // Zones are compared by sampleID alone: 0 comes from instrument zero, 1 from instrument
        // one, and 2 is the terminal header.
        r.zoneSamples.push_back(z.generators[GEN_SAMPLE_ID]);
    }
    return r;
}

} // namespace

TEST(DamagedFile, BadIndicesSkipTheZoneTheyBelongTo) {
    // The writer ends each list with a terminal record, so inst holds 3 records, shdr 3 headers
    // and pbag 4 bags. Instrument index 2 and sampleID 2 therefore name terminals, while 7 and 3
    // lie past the end. A dropped zone leaves the other zone in place.
    const SoundfontWriter w = twoInstruments();
    // Record layout: pgen records are (oper, amount); igen the same; inst 22 bytes with the bag
    // index at 20; pbag/ibag 4 bytes with the generator index at 0; phdr 38 with the bag at 24.
    const struct {
        const char* name;
        std::function<void(Bodies&)> damage;
        bool found;
        std::vector<int> zoneSamples;
    } cases[] = {
        {"intact", [](Bodies&) {}, true, {0, 1}},
        {"instrument index past the records",
         [](Bodies& b) { setU16(b["pgen"], 2, 7); },
         true,
         {1}},
        {"instrument index is the terminal record",
         [](Bodies& b) { setU16(b["pgen"], 2, 2); },
         true,
         {1}},
        {"sampleID past the sample headers",
         [](Bodies& b) { setU16(b["igen"], 4 + 2, 3); },
         true,
         {1}},
        {"sampleID of the terminal header is a header",
         [](Bodies& b) { setU16(b["igen"], 4 + 2, 2); },
         true,
         {2, 1}},
        // preset 0's zone range now runs 0..40: it reaches preset 1's zone, then the bags end
        {"preset bag index past the bags",
         [](Bodies& b) { setU16(b["phdr"], 38 + 24, 40); },
         true,
         {0, 1, 1}},
        {"preset generator index past the generators",
         [](Bodies& b) { setU16(b["pbag"], 8, 50); },
         true,
         {0}},
        {"instrument bag index past the bags",
         [](Bodies& b) { setU16(b["inst"], 2 * 22 + 20, 60); },
         true,
         {0, 1}},
        {"instrument generator index past the generators",
         [](Bodies& b) { setU16(b["ibag"], 8, 90); },
         true,
         {0}},
        {"no pbag", [](Bodies& b) { b.erase("pbag"); }, true, {}},
        {"no pgen", [](Bodies& b) { b.erase("pgen"); }, true, {}},
        {"no inst", [](Bodies& b) { b.erase("inst"); }, true, {}},
        {"no ibag", [](Bodies& b) { b.erase("ibag"); }, true, {}},
        {"no igen", [](Bodies& b) { b.erase("igen"); }, true, {}},
        {"no shdr", [](Bodies& b) { b.erase("shdr"); }, true, {}},
        {"no phdr", [](Bodies& b) { b.erase("phdr"); }, false, {}},
        {"only the terminal phdr", [](Bodies& b) { b["phdr"].resize(38); }, false, {}},
        {"phdr without its terminal", [](Bodies& b) { b["phdr"].resize(2 * 38); }, true, {0, 1}},
        {"inst cut inside a record", [](Bodies& b) { b["inst"].resize(22 + 10); }, true, {}},
    };
    // Every case starts from fresh bodies, so no damage carries over into the next case.
    for (const auto& c : cases) {
        Bodies bodies = bodiesOf(w);
        c.damage(bodies);
        // Preset 0 uses both instruments, so each expectation shows which of its two zones survive
        // the damage.
        const Result r = expand(assemble(w, bodies), 0);
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_EQ(r.zoneSamples, c.zoneSamples) << c.name;
    }
}

TEST(DamagedFile, EveryTruncationLoadsOrFailsCleanly) {
    const Bytes image = twoInstruments().build();
    SoundfontStore store;
    // n runs from 0 up to the whole image, so every prefix is tried, including the empty one and
    // the complete file.
    for (size_t n = 0; n <= image.size(); ++n) {
        MemoryHostFile file(Bytes(image.begin(), image.begin() + n));
        const int32_t handle = store.acquire(file, u"cut", 0, 0);
        // 12 bytes is the RIFF header ("RIFF", size, form type); anything shorter must not give a
        // handle.
        if (n < 12) {
            EXPECT_EQ(handle, -1) << n;
        }
        if (handle >= 0) {
            std::vector<const ZoneRecord*> out;
            // Key 60 lies only in instrument zero's range, so even an intact preset yields at most
            // one zone.
            store.lookup(handle)->selection->selectZones(0, 60, 100, out);
            EXPECT_LE(out.size(), 1u) << n;
            // Each handle is released right after use, so the final size check shows that no load
            // left an entry behind.
            EXPECT_EQ(store.release(handle), 0) << n;
        }
    }
    EXPECT_EQ(store.size(), 0u);
}

TEST(DamagedFile, RandomlyCorruptedFilesNeverCrashTheReaderOrTheExpansion) {
    const Bytes image = twoInstruments().build();
    // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::mt19937 random(12345);
    SoundfontStore store;
    for (int round = 0; round < 3000; ++round) {
        Bytes bad = image;
        // Each round changes 1 to 8 random bytes of a fresh copy of the intact image.
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            bad[random() % bad.size()] = uint8_t(random());
        }
        MemoryHostFile file(bad);
        const int32_t handle = store.acquire(file, u"bad", int32_t(random() % 2), 0);
        if (handle < 0) {
            continue;
        }
        const SoundfontEntry* entry = store.lookup(handle);
        ASSERT_NE(entry, nullptr);
        for (int preset = 0; preset < 2; ++preset) {
            entry->selection->rebuildZones(0, preset);
            std::vector<const ZoneRecord*> out;
            // Tries keys 0, 9, ..., 126, fifteen keys spread across both instruments' ranges.
            for (int key = 0; key < 128; key += 9) {
                entry->selection->selectZones(0, key, 64, out);
            }
        }
        store.release(handle);
    }
    EXPECT_EQ(store.size(), 0u);
}
