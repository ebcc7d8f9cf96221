// The host library's own pieces from inside: description reading, file-name resolution and host
// files, and the wide-text conversion.
#include "host/common/FileServices.h"
#include "host/common/ModuleDescription.h"
#include "host/common/Utf16.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace plughost::common;
namespace fs = std::filesystem;

// The pins are listed out of index order (index 1 before index 0), the first module id carries a
// non-ASCII character through a JSON escape, and the second module has an empty pin list; the next
// test relies on all three.
const char* kGoodDescription = R"({
  "plugin": "p",
  "modules": [
    { "id": "Mod \u00e9", "pins": [
        { "index": 1, "name": "Out", "direction": "out", "datatype": "audio", "default": "0" },
        { "index": 0, "name": "Choice", "direction": "in", "datatype": "enum", "default": "2",
          "list": "a,b=2" } ] },
    { "id": "Empty", "pins": [] }
  ]
})";

// parseDescription fills d and returns false with a message in error; the pin listed second has
// index 0, so it comes back first, and the assertions fix the codes the parser gives: "enum" reads
// as 0 and "audio" as 5.
TEST(Description, ReadsPinsInIndexOrder) {
    PluginDescription d;
    std::string error;
    ASSERT_TRUE(parseDescription(kGoodDescription, d, error)) << error;
    EXPECT_EQ(d.plugin, "p");
    ASSERT_EQ(d.modules.size(), 2u);
    const ModuleDescription* m = d.module(u"Mod \u00e9");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->pins.size(), 2u);
    EXPECT_EQ(m->pins[0].index, 0);
    EXPECT_EQ(m->pins[0].datatype, 0);
    EXPECT_EQ(m->pins[0].defaultValue, "2");
    EXPECT_EQ(m->pins[0].list, "a,b=2");
    EXPECT_EQ(m->pins[1].datatype, 5);
    EXPECT_EQ(m->pins[1].direction, PinDirection::Out);
    // Module lookup compares ids exactly, so a change of case alone finds nothing.
    EXPECT_EQ(d.module(u"mod \u00e9"), nullptr);
}

// Each case must be refused with a message that contains its fragment and stays on one line;
// datatype names match case-sensitively ("Int" fails where "int" passes), a negative index fails,
// and a repeated pin index or module id is refused.
TEST(Description, RefusesWhatItCannotUseWithOneLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"plugin":"p"})", "\"modules\""},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":0,"name":"x","direction":"in",
            "datatype":"blob"}]}]})",
         "unknown datatype \"blob\""},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":0,"name":"x","direction":"in",
            "datatype":"Int"}]}]})",
         "unknown datatype \"Int\""},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":0,"name":"x","direction":"up",
            "datatype":"int"}]}]})",
         "unknown direction"},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[{"index":-1,"name":"x","direction":"in",
            "datatype":"int"}]}]})",
         "index"},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[
            {"index":0,"name":"x","direction":"in","datatype":"int"},
            {"index":0,"name":"y","direction":"in","datatype":"int"}]}]})",
         "appears twice"},
        {R"({"plugin":"p","modules":[{"id":"M","pins":[]},{"id":"M","pins":[]}]})",
         "described twice"},
    };
    for (const auto& c : cases) {
        PluginDescription d;
        std::string error;
        EXPECT_FALSE(parseDescription(c.text, d, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // A newline anywhere in the message fails the case, so each message must stay a single
        // line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Only the last path component's extension is replaced by ".json", or ".json" is appended when it
// has none: the dot in "dir.d" belongs to a folder and is kept, and backslash separators work the
// same way.
TEST(Description, PathBesideThePlugin) {
    EXPECT_EQ(descriptionPathFor("build/plugins/zorsampler.so"), "build/plugins/zorsampler.json");
    EXPECT_EQ(descriptionPathFor("C:\\p\\qoguitools.dll"), "C:\\p\\qoguitools.json");
    EXPECT_EQ(descriptionPathFor("dir.d/plugin"), "dir.d/plugin.json");
}

// Each run gets its own temporary tree named from the test seed; "sound.sf2" exists only in the
// second folder, while "other.sf2" exists in both with different contents, so which copy wins
// shows the search order.
class FileServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("sdk3_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::create_directories(root_ / "first");
        fs::create_directories(root_ / "second");
        std::ofstream(root_ / "second" / "sound.sf2", std::ios::binary) << "RIFF-second";
        std::ofstream(root_ / "first" / "other.sf2", std::ios::binary) << "first";
        std::ofstream(root_ / "second" / "other.sf2", std::ios::binary) << "second";
        // The order of this list is the search order: "first" is tried before "second".
        files_.setSearchPath({(root_ / "first").string(), (root_ / "second").string()});
    }
    void TearDown() override { fs::remove_all(root_); }

    std::u16string resolved(const std::u16string& name) {
        std::u16string full;
        return files_.resolve(name, full) ? full : u"<none>";
    }

    fs::path root_;
    FileServices files_;
};

TEST_F(FileServicesTest, ResolvesAgainstTheFirstFolderThatHoldsTheName) {
    EXPECT_EQ(resolved(u"sound.sf2"), toUtf16((root_ / "second" / "sound.sf2").string()));
    EXPECT_EQ(resolved(u"other.sf2"), toUtf16((root_ / "first" / "other.sf2").string()));
    const std::u16string absolute = toUtf16((root_ / "second" / "other.sf2").string());
    // A name that is already an absolute path comes back unchanged.
    EXPECT_EQ(resolved(absolute), absolute);
    EXPECT_EQ(resolved(u"missing.sf2"), u"<none>");
    EXPECT_EQ(resolved(u""), u"<none>");
    EXPECT_EQ(resolved(u"first"), u"<none>"); // a folder is not a file
}

// findFullPath returns 0 when found and -1 when not; the capacity includes the terminator, so a
// capacity of 5 yields 4 characters, and the '#' sentinel at small[7] shows nothing is written
// past that capacity.
TEST_F(FileServicesTest, FindFullPathCutsToTheCapacity) {
    const std::u16string full = toUtf16((root_ / "second" / "sound.sf2").string());
    char16_t out[500];
    EXPECT_EQ(files_.findFullPath(u"sound.sf2", 500, out), 0);
    EXPECT_EQ(std::u16string(out), full);
    char16_t small[8] = {};
    small[7] = u'#';
    files_.findFullPath(u"sound.sf2", 5, small);
    EXPECT_EQ(std::u16string(small), full.substr(0, 4));
    EXPECT_EQ(small[7], u'#');
    EXPECT_EQ(files_.findFullPath(u"missing.sf2", 500, out), -1);
    // On a miss the output buffer holds the name as it was given.
    EXPECT_EQ(std::u16string(out), u"missing.sf2");
}

// openHostFile returns 0 and hands out a file; its size is 11, the length of "RIFF-second";
// openFiles counts the handles still open, and counts() tallies opens, failed opens, reads and
// closes separately.
TEST_F(FileServicesTest, HandsOutFilesThatReadWholeAndCountTheirUse) {
    mp::HostFile* file = nullptr;
    ASSERT_EQ(files_.openHostFile(u"sound.sf2", &file), 0);
    ASSERT_NE(file, nullptr);
    int32_t size = 0;
    file->getSize(&size);
    EXPECT_EQ(size, 11);
    std::string bytes(static_cast<size_t>(size), '\0');
    file->read(bytes.data(), size);
    EXPECT_EQ(bytes, "RIFF-second");
    EXPECT_EQ(files_.openFiles(), 1);
    file->close();
    EXPECT_EQ(files_.openFiles(), 0);

    // missing starts non-null, so the test can show that a failed open writes nullptr.
    mp::HostFile* missing = &*file;
    EXPECT_EQ(files_.openHostFile(u"missing.sf2", &missing), -1);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(files_.counts().opens, 1);
    EXPECT_EQ(files_.counts().failedOpens, 1);
    EXPECT_EQ(files_.counts().reads, 1);
    EXPECT_EQ(files_.counts().closes, 1);
    // Only the successful open is recorded in openedPaths.
    EXPECT_EQ(files_.openedPaths().size(), 1u);
}

TEST_F(FileServicesTest, FilesAreReadFromDiskAtEachReadNotCopiedAtOpen) {
    // The host keeps no copy of a file: what a read returns is what the file holds then, from
    // its start, however often it is read.
    mp::HostFile* file = nullptr;
    ASSERT_EQ(files_.openHostFile(u"sound.sf2", &file), 0);
    // Opening with in as well as binary keeps the file from being truncated, so only the first 4
    // bytes change and "-second" stays.
    std::ofstream(root_ / "second" / "sound.sf2", std::ios::binary | std::ios::in) << "RIFX";
    std::string bytes(11, '\0');
    file->read(bytes.data(), 11);
    EXPECT_EQ(bytes, "RIFX-second");
    std::string head(4, '\0');
    file->read(head.data(), 4);
    EXPECT_EQ(head, "RIFX");
    std::string more(20, '.');
    // The 9 bytes the file does not hold keep their '.' fill.
    file->read(more.data(), 20); // no more than the file holds
    EXPECT_EQ(more, "RIFX-second.........");
    file->close();
    EXPECT_EQ(file->read(head.data(), 4), -1); // closed
}

// A lone surrogate and each invalid UTF-8 byte each become a single replacement character, which
// is why two bad bytes give two.
TEST(Utf16, RoundTripsAndReplacesBrokenText) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F3B9";
    EXPECT_EQ(toUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9");
    EXPECT_EQ(toUtf16(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(toUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong '/', two bad bytes
    EXPECT_EQ(toUtf16("\xE2\x82"), u"\uFFFD\uFFFD"); // cut short
}

} // namespace
