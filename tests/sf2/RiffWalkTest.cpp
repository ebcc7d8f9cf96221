// The RIFF walk that every reader of the project shares, on images built in memory: which chunks
// it visits, under which list type, at which offset and size.
#include "sf2/Riff.h"
#include "sf2/writer/SoundfontWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sf2::writer;

namespace {

std::string text(uint32_t code) {
    return std::string{char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
}

struct Visit {
    std::string where; // "type/id"
    uint64_t offset;
    uint32_t size;
    bool operator==(const Visit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Visit& v) {
    return out << v.where << "@" << v.offset << "+" << v.size;
}

// Every chunk the walk hands out; `form` gets the form type ("" when open() refuses the file).
std::vector<Visit> walk(sf2::ByteSource& source, std::string* form = nullptr) {
    sf2::RiffWalker walker;
    sf2::Chunk formChunk;
    const bool opened = walker.open(source, formChunk);
    if (form) {
        *form = opened ? text(formChunk.type) : "";
    }
    std::vector<Visit> visits;
    walker.walk([&](const sf2::Chunk& c, uint32_t parentType) {
        visits.push_back({text(parentType) + "/" + text(c.id), c.dataOffset, c.size});
    });
    return visits;
}

std::vector<Visit> walk(const Bytes& image, std::string* form = nullptr) {
    sf2::MemorySource source(image.data(), image.size());
    return walk(source, form);
}

std::vector<std::string> places(const std::vector<Visit>& visits) {
    std::vector<std::string> out;
    for (const Visit& v : visits) {
        out.push_back(v.where);
    }
    return out;
}

const std::vector<std::string> kPdta = {"pdta/phdr", "pdta/pbag", "pdta/pmod",
                                        "pdta/pgen", "pdta/inst", "pdta/ibag",
                                        "pdta/imod", "pdta/igen", "pdta/shdr"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A source that keeps every read it answers.
class RecordingSource final : public sf2::ByteSource {
public:
    explicit RecordingSource(const Bytes& image) : inner_(image.data(), image.size()) {}
    uint64_t size() const override { return inner_.size(); }
    bool read(uint64_t offset, size_t n, uint8_t* out) override {
        reads.push_back({offset, n});
        return inner_.read(offset, n, out);
    }
    std::vector<std::pair<uint64_t, size_t>> reads;

private:
    sf2::MemorySource inner_;
};

} // namespace

TEST(RiffWalk, VisitsEveryChunkDepthFirstUnderItsListTypeSteppingOverPadBytes) {
    // An odd chunk inside INFO, an odd chunk at top level, an odd sample chunk.
    const Bytes info = riffList(
        "INFO", {riffChunk("ICMT", Bytes{'a', 'b', 'c'}), riffChunk("ifil", Bytes{2, 0, 1, 0})});
    const Bytes image =
        riffForm("sfbk", {info, riffChunk("junk", Bytes(7, 9)),
                          riffList("sdta", {riffChunk("smpl", Bytes{1, 2, 3, 4, 5})})});
    std::string form;
    // RIFF header 12; LIST INFO header 12, ICMT at 24 (3 + pad), ifil at 36; junk at 48 (7 +
    // pad); LIST sdta at 64, smpl body at 84.
    const std::vector<Visit> expected = {
        {"INFO/ICMT", 32, 3}, {"INFO/ifil", 44, 4}, {"sfbk/junk", 56, 7}, {"sdta/smpl", 84, 5}};
    EXPECT_EQ(walk(image, &form), expected);
    EXPECT_EQ(form, "sfbk");
}

TEST(RiffWalk, OpensOnlyARiffFormWithAType) {
    Bytes notRiff = riffForm("sfbk", {});
    notRiff[3] = 'X';
    const struct {
        const char* name;
        Bytes image;
        std::string form;
    } cases[] = {
        {"WAVE form", riffForm("WAVE", {riffChunk("data", {})}), "WAVE"},
        {"sfbk form", riffForm("sfbk", {}), "sfbk"},
        {"RIFX", notRiff, ""},
        {"empty", {}, ""},
        {"shorter than a header", Bytes{'R', 'I', 'F', 'F', 4}, ""},
        {"RIFF without form type", riffChunk("RIFF", {}), ""},
        {"a LIST first", riffChunk("LIST", Bytes{'I', 'N', 'F', 'O'}), ""},
    };
    for (const auto& c : cases) {
        std::string form = "unset";
        const std::vector<Visit> visits = walk(c.image, &form);
        EXPECT_EQ(form, c.form) << c.name;
        if (c.form.empty()) {
            EXPECT_TRUE(visits.empty()) << c.name;
        }
    }
}

TEST(RiffWalk, ChunksRunningPastTheSourceAreCutToIt) {
    // smpl declares 1000 bytes, the file ends after 10; the form claims far more than the file.
    Bytes image =
        riffForm("sfbk", {riffList("sdta", {riffChunkWithSize("smpl", 1000, Bytes(10, 4))})});
    image[4] = image[5] = image[6] = image[7] = 0xFF;
    const std::vector<Visit> expected = {{"sdta/smpl", 32, 10}};
    EXPECT_EQ(walk(image), expected);
}

// A phdr inside pdta, wrapped in (depth - 1) further lists: pdta sits at list depth `depth`.
static Bytes phdrAtListDepth(int depth, const Bytes& phdr) {
    Bytes inner = riffList("pdta", {riffChunk("phdr", phdr)});
    for (int i = 1; i < depth; ++i) {
        inner = riffList("pdta", {inner});
    }
    return inner;
}

TEST(RiffWalk, ListsNestedDeeperThanTheStackAreSteppedOverWithEverythingInside) {
    const struct {
        int depth;
        bool visited;
    } cases[] = {{1, true}, {28, true}, {29, true}, {30, false}, {200, false}};
    for (const auto& c : cases) {
        // The deep chunk comes first; a later, shallow list must still be walked after it.
        const Bytes image = riffForm("sfbk", {phdrAtListDepth(c.depth, Bytes(38, 1)),
                                              riffList("pdta", {riffChunk("pbag", Bytes(4, 2))})});
        const std::vector<std::string> expected =
            c.visited ? std::vector<std::string>{"pdta/phdr", "pdta/pbag"}
                      : std::vector<std::string>{"pdta/pbag"};
        EXPECT_EQ(places(walk(image)), expected) << c.depth;
    }
}

// Writers of compressed SoundFonts leave out the pad byte after their odd-sized sample list. The
// walk takes the unpadded end only where a chunk starts there and none after the pad byte.
TEST(RiffWalk, AnOddListWithoutItsPadByteIsLeftWhereTheNextChunkStarts) {
    SoundfontWriter w = minimalSoundfont();
    // "LIST" 18 "sdta" "smpl" 5 [1 2 3 4 5] [pad]: declared 17, the last byte becomes the list's
    // own pad byte; without it, nothing follows the odd list's body.
    Bytes oddPadded = riffList("sdta", {riffChunk("smpl", Bytes{1, 2, 3, 4, 5})});
    oddPadded[4] -= 1;
    const Bytes oddUnpadded(oddPadded.begin(), oddPadded.end() - 1);
    Bytes oddPrintablePad = oddPadded;
    oddPrintablePad.back() = 'x';
    // A padded list followed by an empty "abcd": one byte earlier "xabc" with size 'd' (100)
    // would seem to start a chunk too, and taking it would step into pdta.
    const Bytes empty = riffChunk("abcd", {});
    const Bytes junk = riffChunk("junk", Bytes{9, 9, 9});
    const std::vector<std::string> sdta = {"sdta/smpl"};
    const struct {
        const char* name;
        Bytes image;
        std::vector<std::string> visited;
    } cases[] = {
        {"no pad byte, pdta follows", riffForm("sfbk", {oddUnpadded, w.pdtaList()}),
         join({sdta, kPdta})},
        {"no pad byte, an odd chunk then pdta", riffForm("sfbk", {oddUnpadded, junk, w.pdtaList()}),
         join({sdta, {"sfbk/junk"}, kPdta})},
        {"no pad byte, list last in the form", riffForm("sfbk", {w.pdtaList(), oddUnpadded}),
         join({kPdta, sdta})},
        {"pad byte, pdta follows", riffForm("sfbk", {oddPadded, w.pdtaList()}),
         join({sdta, kPdta})},
        {"pad byte, list last in the form", riffForm("sfbk", {w.pdtaList(), oddPadded}),
         join({kPdta, sdta})},
        {"printable pad byte, both ends seem to start a chunk",
         riffForm("sfbk", {oddPrintablePad, empty, w.pdtaList()}),
         join({sdta, {"sfbk/abcd"}, kPdta})},
    };
    for (const auto& c : cases) {
        const std::vector<Visit> visits = walk(c.image);
        EXPECT_EQ(places(visits), c.visited) << c.name;
        // The sample chunk is read whole, wherever the list ends.
        for (const Visit& v : visits) {
            if (v.where == "sdta/smpl") {
                EXPECT_EQ(v.size, 5u) << c.name;
                EXPECT_EQ(Bytes(c.image.begin() + std::ptrdiff_t(v.offset),
                                c.image.begin() + std::ptrdiff_t(v.offset) + 5),
                          (Bytes{1, 2, 3, 4, 5}))
                    << c.name;
            }
        }
    }
}

TEST(RiffWalk, ReadsChunkHeadersAndListTypesButNeverABody) {
    // The host lists the presets of SoundFonts of hundreds of megabytes by seeking: the sample
    // data must never be read.
    SoundfontWriter w = minimalSoundfont();
    const Bytes image =
        riffForm("sfbk", {w.infoList(), riffList("sdta", {riffChunk("smpl", Bytes(4001, 3))}),
                          w.pdtaList()});
    RecordingSource source(image);
    const std::vector<Visit> visits = walk(source);
    ASSERT_EQ(places(visits), join({{"INFO/ifil", "INFO/INAM", "sdta/smpl"}, kPdta}));
    const Visit& smpl = visits[2];
    for (const auto& [offset, n] : source.reads) {
        EXPECT_LE(n, 8u);
        const bool overlapsBody = offset < smpl.offset + smpl.size && offset + n > smpl.offset;
        EXPECT_FALSE(overlapsBody) << offset << "+" << n;
    }
}
