// The RIFF walk and loadSoundfont, on files built in memory.
#include "sampler/soundfont/RiffChunkReader.h"
#include "sampler/soundfont/SoundfontData.h"
#include "sf2/writer/SoundfontWriter.h"
#include "tests/support/MemoryHostFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sampler;
using namespace testsupport;
using namespace sf2::writer;

namespace {

// Wraps the image in an in-memory host file and returns loadSoundfont's status: 0 on success, and
// 1 for a file that is not a SoundFont.
uint8_t load(SoundfontData& data, const Bytes& image) {
    MemoryHostFile file(image);
    return loadSoundfont(data, file);
}

// Copies the first n bytes of a loaded chunk; n must not exceed what the loader allocated.
Bytes bytesOf(const std::unique_ptr<uint8_t[]>& p, size_t n) {
    return Bytes(p.get(), p.get() + n);
}

// Byte i is seed + 7i, wrapping at 256 (seed 1 gives 1, 8, 15, ...). Bodies with different seeds
// therefore differ, and a copy taken from the wrong place shows up.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = uint8_t(seed + i * 7);
    }
    return b;
}

} // namespace

TEST(LoadSoundfont, ReadsEveryChunkOfAWellFormedFile) {
    SoundfontWriter w = minimalSoundfont();
    const Bytes image = w.build();
    MemoryHostFile file(image);
    SoundfontData data;
    ASSERT_EQ(loadSoundfont(data, file), 0);
    // A readCount of 1 means the whole file comes in with one read, and every chunk is taken from
    // that image.
    EXPECT_EQ(file.readCount, 1);
    EXPECT_EQ(file.closeCount, 0); // the caller closes
    EXPECT_EQ(data.refCount, 0);
    // smpl holds 16-bit samples, so the sample count is its byte size divided by 2.
    EXPECT_EQ(data.smplCount, w.smplBody().size() / 2);
    EXPECT_EQ(bytesOf(data.smpl, w.smplBody().size()), w.smplBody());
    EXPECT_EQ(data.phdrCount, 2u);
    // The 76 bytes are two 38-byte records, the one preset and the terminal. The 92 bytes in the
    // shdr check below are two 46-byte headers.
    EXPECT_EQ(bytesOf(data.phdr, 76), w.phdrBody());
    EXPECT_EQ(data.pbagCount, 2u);
    EXPECT_EQ(data.pmodCount, 1u);
    EXPECT_EQ(data.pgenCount, 2u);
    EXPECT_EQ(data.instCount, 2u);
    EXPECT_EQ(data.ibagCount, 2u);
    EXPECT_EQ(data.imodCount, 1u);
    EXPECT_EQ(data.igenCount, 2u);
    EXPECT_EQ(data.shdrCount, 2u);
    EXPECT_EQ(bytesOf(data.shdr, 92), w.shdrBody());
    EXPECT_EQ(data.sampleData()[2], 3000);
}

TEST(LoadSoundfont, FilesThatAreNotSoundfontsFail) {
    const Bytes sfbk = minimalSoundfont().build();
    Bytes notRiff = sfbk;
    // "RIFX" marks the big-endian variant of RIFF, which the loader rejects like any other start
    // that is not "RIFF".
    std::memcpy(notRiff.data(), "RIFX", 4);
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"WAVE form", riffForm("WAVE", {riffChunk("fmt ", Bytes(16, 1)), riffChunk("data", {})})},
        {"not RIFF", notRiff},
        {"empty", {}},
        {"shorter than a header", Bytes{'R', 'I', 'F', 'F', 4}},
        {"RIFF without form type", riffChunk("RIFF", {})},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
    };
    for (const auto& c : cases) {
        SoundfontData data;
        // A failed load leaves phdr null with a zero count, so no half-read state is kept.
        EXPECT_EQ(load(data, c.image), 1) << c.name;
        EXPECT_EQ(data.phdr, nullptr) << c.name;
        EXPECT_EQ(data.phdrCount, 0u) << c.name;
    }
}

TEST(LoadSoundfont, FileWithoutSampleDataLoads) {
    SoundfontWriter w = minimalSoundfont();
    SoundfontData data;
    // Without an sdta list the pdta chunks are still read; only smpl stays null, with a count of
    // 0.
    ASSERT_EQ(load(data, riffForm("sfbk", {w.infoList(), w.pdtaList()})), 0);
    EXPECT_EQ(data.smpl, nullptr);
    EXPECT_EQ(data.smplCount, 0u);
    EXPECT_EQ(data.phdrCount, 2u);
    EXPECT_EQ(data.shdrCount, 2u);
}

TEST(LoadSoundfont, OddSizedChunksBeforePdtaAreSteppedOverWithTheirPadByte) {
    SoundfontWriter w = minimalSoundfont();
    // An odd chunk at top level, one inside INFO and an odd smpl body.
    const Bytes info = riffList(
        "INFO", {riffChunk("ICMT", Bytes{'a', 'b', 'c'}), riffChunk("ifil", Bytes{2, 0, 1, 0})});
    const Bytes oddSmpl = riffList("sdta", {riffChunk("smpl", Bytes{1, 2, 3, 4, 5})});
    const Bytes image = riffForm(
        "sfbk", {info, riffChunk("junk", Bytes{9, 9, 9, 9, 9, 9, 9}), oddSmpl, w.pdtaList()});
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    // The three odd bodies (3, 7 and 5 bytes) are each followed by a pad byte. A walk that did not
    // step over a pad byte would land one byte off at the next chunk and never find pdta.
    EXPECT_EQ(data.smplCount, 2u); // 5 bytes: two whole samples
    EXPECT_EQ(bytesOf(data.smpl, 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(data.phdrCount, 2u);
    EXPECT_EQ(bytesOf(data.phdr, 76), w.phdrBody());
    EXPECT_EQ(bytesOf(data.shdr, 92), w.shdrBody());
}

TEST(LoadSoundfont, ChunksAreTakenOnlyUnderTheirOwnListType) {
    SoundfontWriter w = minimalSoundfont();
    // The stray phdr has 3 records, so a count of 3 would show it had been taken. The smpl inside
    // INFO is 8 bytes of 7s and must not change smplCount either.
    const Bytes strayPhdr = pattern(38 * 3, 5);
    const Bytes image =
        riffForm("sfbk", {riffChunk("phdr", strayPhdr), w.sdtaList(),
                          riffList("INFO", {riffChunk("smpl", Bytes(8, 7))}), w.pdtaList()});
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    EXPECT_EQ(data.phdrCount, 2u);
    EXPECT_EQ(bytesOf(data.phdr, 76), w.phdrBody());
    EXPECT_EQ(data.smplCount, w.smplBody().size() / 2);
}

TEST(LoadSoundfont, CountsRoundDownAndTheCopyHoldsTheWholeBody) {
    // The 81-byte phdr holds two whole 38-byte records plus 5 bytes. The 45-byte shdr is one byte
    // short of a 46-byte header, so shdrCount is 0, yet the copy keeps all 45 bytes.
    const Bytes phdr = pattern(38 * 2 + 5, 1);
    const Bytes shdr = pattern(46 - 1, 3);
    const Bytes image =
        riffForm("sfbk", {riffList("pdta", {riffChunk("phdr", phdr), riffChunk("shdr", shdr)})});
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    EXPECT_EQ(data.phdrCount, 2u);
    EXPECT_EQ(bytesOf(data.phdr, phdr.size()), phdr);
    EXPECT_EQ(data.shdrCount, 0u);
    EXPECT_EQ(bytesOf(data.shdr, shdr.size()), shdr);
    // The file has no pbag chunk, which leaves its pointer null.
    EXPECT_EQ(data.pbag, nullptr);
}

TEST(LoadSoundfont, ALaterCopyOfTheSameChunkReplacesTheEarlierOne) {
    // The first copy holds 3 records and the second 2, so the count alone tells which copy won.
    const Bytes first = pattern(38 * 3, 1);
    const Bytes second = pattern(38 * 2, 9);
    const Bytes image = riffForm("sfbk", {riffList("pdta", {riffChunk("phdr", first)}),
                                          riffList("pdta", {riffChunk("phdr", second)})});
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    EXPECT_EQ(data.phdrCount, 2u);
    EXPECT_EQ(bytesOf(data.phdr, second.size()), second);
}

TEST(LoadSoundfont, AChunkRunningPastTheImageIsCutToTheImage) {
    const Bytes samples = pattern(10, 4);
    // smpl declares 1000 bytes, the file ends after 10.
    const Bytes image =
        riffForm("sfbk", {riffList("sdta", {riffChunkWithSize("smpl", 1000, samples)})});
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    // smpl declares 1000 bytes but only 10 are in the image, so the copy holds 10 bytes and the
    // count is 5 samples.
    EXPECT_EQ(data.smplCount, 5u);
    EXPECT_EQ(bytesOf(data.smpl, 10), samples);
}

TEST(LoadSoundfont, ARiffFormClaimingMoreThanTheFileStillLoadsWhatIsThere) {
    Bytes image = minimalSoundfont().build();
    // Sets the RIFF size to 0xFFFFFFFF, far past the image; the walk still reads both pdta chunks
    // that exist.
    image[4] = image[5] = image[6] = image[7] = 0xFF;
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    EXPECT_EQ(data.phdrCount, 2u);
    EXPECT_EQ(data.shdrCount, 2u);
}

// A phdr inside pdta, wrapped in (depth - 1) further lists: pdta sits at list depth `depth`.
static Bytes phdrAtListDepth(int depth, const Bytes& phdr) {
    // Depth 1 is a single pdta list. Each pass wraps the whole in another list named pdta, so
    // depth d gives d nested lists.
    Bytes inner = riffList("pdta", {riffChunk("phdr", phdr)});
    for (int i = 1; i < depth; ++i) {
        inner = riffList("pdta", {inner});
    }
    return inner;
}

TEST(LoadSoundfont, ListsNestedDeeperThanTheStackAreSkipped) {
    const Bytes deep = pattern(38, 1);
    const Bytes shallow = pattern(38 * 2, 2);
    // Lists nested up to 29 deep are read; at 30 or more the deep phdr is skipped and phdrCount
    // stays 0.
    const struct {
        int depth;
        bool taken;
    } cases[] = {{1, true}, {28, true}, {29, true}, {30, false}, {200, false}};
    for (const auto& c : cases) {
        // The deep copy comes first; a later, shallow pdta must still be found after it.
        const Bytes image = riffForm("sfbk", {phdrAtListDepth(c.depth, deep),
                                              riffList("pdta", {riffChunk("pbag", shallow)})});
        SoundfontData data;
        ASSERT_EQ(load(data, image), 0) << c.depth;
        EXPECT_EQ(data.phdrCount, c.taken ? 1u : 0u) << c.depth;
        // The 76-byte shallow pbag counts 19 four-byte records in every case. So skipping a deep
        // list never stops the walk from reaching the lists that follow it.
        EXPECT_EQ(data.pbagCount, 19u) << c.depth;
    }
}

TEST(RiffChunkReader, TheLastMatchingRequestWinsAndOffsetsPointIntoTheImage) {
    const Bytes body = pattern(12, 3);
    const Bytes image = riffForm("test", {riffChunk("abcd", Bytes{1}), riffChunk("data", body)});
    RiffChunkReader reader;
    uint32_t form = 0;
    ASSERT_EQ(reader.openImage(image, &form), 0);
    EXPECT_EQ(form, fourcc("test"));
    std::unique_ptr<uint8_t[]> firstCopy, secondCopy;
    // 99 marks outputs that must stay untouched: the first request's count and copy keep their
    // starting values.
    uint32_t firstCount = 99, secondCount = 99;
    int32_t offset = -1;
    reader.addRequest({"first", fourcc("test"), fourcc("data"), &firstCopy, &firstCount, 1});
    // Both requests name the same form and chunk, and only the one added last is filled. With a
    // record size of 4, the 12-byte body counts 3.
    reader.addRequest(
        {"second", fourcc("test"), fourcc("data"), &secondCopy, &secondCount, 4, &offset});
    EXPECT_EQ(reader.walk(), 0);
    EXPECT_EQ(firstCopy, nullptr);
    EXPECT_EQ(firstCount, 99u);
    EXPECT_EQ(secondCount, 3u);
    EXPECT_EQ(bytesOf(secondCopy, 12), body);
    // RIFF header 12 + "abcd" chunk 8 + 1 + pad 1 + "data" header 8.
    EXPECT_EQ(offset, 30);
    // The offset indexes the image passed to openImage, so the body is found there byte for byte.
    EXPECT_EQ(0, std::memcmp(image.data() + offset, body.data(), body.size()));
}

TEST(RiffChunkReader, ReportsTheFormTypeOfAnyRiffFile) {
    RiffChunkReader reader;
    uint32_t form = 123;
    EXPECT_EQ(reader.openImage(riffForm("WAVE", {}), &form), 0);
    EXPECT_EQ(form, fourcc("WAVE"));
    // A top-level LIST is not a RIFF form: openImage returns 1 and sets form to 0, overwriting the
    // 123.
    EXPECT_EQ(reader.openImage(riffChunk("LIST", Bytes{'I', 'N', 'F', 'O'}), &form), 1);
    EXPECT_EQ(form, 0u);
}

TEST(LoadSoundfont, TheSampleDataKeepsTheFileImagesStorage) {
    // The image is the only large buffer: the samples are moved to its front, not copied out.
    SoundfontWriter w = minimalSoundfont();
    MemoryHostFile file(w.build());
    SoundfontData data;
    ASSERT_EQ(loadSoundfont(data, file), 0);
    ASSERT_NE(file.lastReadBuffer, nullptr);
    // data.smpl points at the very buffer the file was read into, so the sample data needs no
    // second large allocation.
    EXPECT_EQ(static_cast<const void*>(data.smpl.get()), file.lastReadBuffer);
    EXPECT_EQ(bytesOf(data.smpl, w.smplBody().size()), w.smplBody());
    EXPECT_EQ(bytesOf(data.phdr, 76), w.phdrBody());
    EXPECT_EQ(bytesOf(data.shdr, 92), w.shdrBody());
}

TEST(LoadSoundfont, ALaterSampleChunkStillReplacesTheEarlierOne) {
    const Bytes first = pattern(10, 1);
    const Bytes second = pattern(6, 9);
    SoundfontWriter w = minimalSoundfont();
    const Bytes image =
        riffForm("sfbk", {riffList("sdta", {riffChunk("smpl", first)}), w.pdtaList(),
                          riffList("sdta", {riffChunk("smpl", second)})});
    SoundfontData data;
    ASSERT_EQ(load(data, image), 0);
    // The second smpl, 6 bytes long, comes after pdta and still replaces the 10-byte first one,
    // giving 3 samples.
    EXPECT_EQ(data.smplCount, 3u);
    EXPECT_EQ(bytesOf(data.smpl, second.size()), second);
    EXPECT_EQ(bytesOf(data.phdr, 76), w.phdrBody());
}

// Writers of compressed SoundFonts leave out the pad byte after their odd-sized sample list. The
// walk takes the unpadded end only where a chunk starts there and none after the pad byte.
TEST(LoadSoundfont, AnOddListWithoutItsPadByteIsLeftWhereTheNextChunkStarts) {
    SoundfontWriter w = minimalSoundfont();
    // "LIST" 18 "sdta" "smpl" 5 [1 2 3 4 5] [pad]: declared 17, the last byte becomes the list's
    // own pad byte; without it, nothing follows the odd list's body.
    Bytes oddPadded = riffList("sdta", {riffChunk("smpl", Bytes{1, 2, 3, 4, 5})});
    // Byte 4 is the low byte of the list size, so 18 becomes 17, an odd size. The smpl chunk's pad
    // byte now stands as the list's own pad byte.
    oddPadded[4] -= 1;
    Bytes oddUnpadded = oddPadded;
    // Dropping that last byte gives the list without its pad byte.
    oddUnpadded.pop_back();
    Bytes oddPrintablePad = oddPadded;
    // Replacing the pad byte with 'x' makes both the padded end and the unpadded end look like a
    // chunk start once "abcd" follows.
    oddPrintablePad.back() = 'x';
    // A padded list followed by an empty "abcd": one byte earlier "xabc" with size 'd' (100)
    // would seem to start a chunk too, and taking it would step into pdta.
    const Bytes empty = riffChunk("abcd", {});
    // An odd 3-byte chunk placed after the unpadded list checks that the walk still honours that
    // chunk's own pad byte.
    const Bytes junk = riffChunk("junk", Bytes{9, 9, 9});
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"no pad byte, pdta follows", riffForm("sfbk", {oddUnpadded, w.pdtaList()})},
        {"no pad byte, an odd chunk then pdta",
         riffForm("sfbk", {oddUnpadded, junk, w.pdtaList()})},
        {"no pad byte, list last in the form", riffForm("sfbk", {w.pdtaList(), oddUnpadded})},
        {"pad byte, pdta follows", riffForm("sfbk", {oddPadded, w.pdtaList()})},
        {"pad byte, list last in the form", riffForm("sfbk", {w.pdtaList(), oddPadded})},
        {"printable pad byte, both ends seem to start a chunk",
         riffForm("sfbk", {oddPrintablePad, empty, w.pdtaList()})},
    };
    for (const auto& c : cases) {
        SoundfontData data;
        ASSERT_EQ(load(data, c.image), 0) << c.name;
        EXPECT_EQ(data.phdrCount, 2u) << c.name;
        EXPECT_EQ(bytesOf(data.phdr, 76), w.phdrBody()) << c.name;
        EXPECT_EQ(bytesOf(data.shdr, 92), w.shdrBody()) << c.name;
        // Every case must read the same pdta and the same 5 sample bytes, which make 2 whole
        // samples.
        EXPECT_EQ(data.smplCount, 2u) << c.name;
        EXPECT_EQ(bytesOf(data.smpl, 5), (Bytes{1, 2, 3, 4, 5})) << c.name;
    }
}
