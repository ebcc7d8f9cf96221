// The host's file services: file names resolved against the search path, and host files that read
// from disk at each read.
#include "host/common/FileServices.h"
#include "host/common/Utf16.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace plughost::common;
namespace fs = std::filesystem;

class FileServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of its own: CTest runs the tests of this fixture side by side.
        root_ =
            fs::temp_directory_path() / ("host_files_" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "first");
        fs::create_directories(root_ / "second");
        std::ofstream(root_ / "second" / "sound.sf2", std::ios::binary) << "RIFF-second";
        std::ofstream(root_ / "first" / "other.sf2", std::ios::binary) << "first";
        std::ofstream(root_ / "second" / "other.sf2", std::ios::binary) << "second";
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
    EXPECT_EQ(resolved(absolute), absolute);
    EXPECT_EQ(resolved(u"missing.sf2"), u"<none>");
    EXPECT_EQ(resolved(u""), u"<none>");
    EXPECT_EQ(resolved(u"first"), u"<none>"); // a folder is not a file
}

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
    EXPECT_EQ(std::u16string(out), u"missing.sf2");
}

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

    mp::HostFile* missing = &*file;
    EXPECT_EQ(files_.openHostFile(u"missing.sf2", &missing), -1);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(files_.counts().opens, 1);
    EXPECT_EQ(files_.counts().failedOpens, 1);
    EXPECT_EQ(files_.counts().reads, 1);
    EXPECT_EQ(files_.counts().closes, 1);
    EXPECT_EQ(files_.openedPaths().size(), 1u);
}

TEST_F(FileServicesTest, FilesAreReadFromDiskAtEachReadNotCopiedAtOpen) {
    // The host keeps no copy of a file: what a read returns is what the file holds then, from
    // its start, however often it is read.
    mp::HostFile* file = nullptr;
    ASSERT_EQ(files_.openHostFile(u"sound.sf2", &file), 0);
    std::ofstream(root_ / "second" / "sound.sf2", std::ios::binary | std::ios::in) << "RIFX";
    std::string bytes(11, '\0');
    file->read(bytes.data(), 11);
    EXPECT_EQ(bytes, "RIFX-second");
    std::string head(4, '\0');
    file->read(head.data(), 4);
    EXPECT_EQ(head, "RIFX");
    std::string more(20, '.');
    file->read(more.data(), 20); // no more than the file holds
    EXPECT_EQ(more, "RIFX-second.........");
    file->close();
    EXPECT_EQ(file->read(head.data(), 4), -1); // closed
}

} // namespace
