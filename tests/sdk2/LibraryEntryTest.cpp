// The two exports of the older-interface libraries and the records they hand out.
#include "Sdk2TestSupport.h"

#include "host/common/SharedLibrary.h"
#include "tests/support/RunPlughost.h"

#include <cstring>
#include <sstream>

namespace sdk2test {
namespace {

// One shipped library: its file stem, plus the name and id its properties record must carry.
struct Identity {
    const char* library;
    const char* name;
    const char* id;
};

// Every parameterised test below runs once for each of these libraries.
const Identity kLibraries[] = {
    {"jqpolyglide", "JQ_Poly_Glide_NoteMod", "Polyphony_Glide_NoteMod_JQ2010"},
    {"jqvoicemute", "JQ_Mute_Voice_Control", "Mute_Voice_Control_ID_JQ2008"},
};

class LibraryEntry : public ::testing::TestWithParam<Identity> {};

// The 0xA5 fill marks every byte, so the test can see that index 0 writes the texts and the
// version but leaves both host-owned words at the fill value.
TEST_P(LibraryEntry, IndexZeroWritesTextsAndVersionOnly) {
    auto plugin = loadPlugin(testsupport::shippedPluginPath(GetParam().library));
    ASSERT_TRUE(plugin);
    sdk2::ModuleProperties p;
    std::memset(&p, 0xA5, sizeof p);
    const intptr_t hostOwned = p.hostOwned1;
    // getModuleProperties returns 1 for the one index it describes.
    ASSERT_EQ(plugin->getModuleProperties(0, &p), 1);
    EXPECT_STREQ(p.name, GetParam().name);
    EXPECT_STREQ(p.id, GetParam().id);
    ASSERT_NE(p.about, nullptr);
    EXPECT_GT(std::strlen(p.about), 40u);
    EXPECT_NE(std::strchr(p.about, '\n'), nullptr) << "the about text has several lines";
    // The version field must be exactly 2240.
    EXPECT_EQ(p.version, 2240);
    EXPECT_EQ(p.hostOwned1, hostOwned);
    EXPECT_EQ(p.hostOwned2, hostOwned);
}

// Both records are filled and copied byte for byte, so memcmp can compare whole structs, padding
// included, after a refused call.
TEST_P(LibraryEntry, OtherIndicesReturnZeroAndLeaveTheRecordAlone) {
    auto plugin = loadPlugin(testsupport::shippedPluginPath(GetParam().library));
    ASSERT_TRUE(plugin);
    for (int32_t index : {1, 2, -1, 1000}) {
        sdk2::ModuleProperties p, before;
        std::memset(&p, 0x5A, sizeof p);
        std::memcpy(&before, &p, sizeof p);
        EXPECT_EQ(plugin->getModuleProperties(index, &p), 0) << index;
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << index;
    }
}

// Only index 0 with type 1 (processing) or type 2 (GUI) makes a module; each pair listed here must
// give null.
TEST_P(LibraryEntry, MakeModuleRefusesOtherIndicesAndTypes) {
    auto plugin = loadPlugin(testsupport::shippedPluginPath(GetParam().library));
    ASSERT_TRUE(plugin);
    const struct {
        int32_t index, type;
    } refused[] = {{0, 0}, {0, 3}, {0, -1}, {1, 1}, {1, 2}, {-1, 1}};
    for (const auto& r : refused) {
        EXPECT_EQ(plugin->makeModule(r.index, r.type, nullptr, 0), nullptr)
            << "index " << r.index << " type " << r.type;
    }
}

// Two processing modules from one library must be separate records with separate objects. The last
// makeModule argument comes back as hostHandle.
TEST_P(LibraryEntry, ProcessingRecordLayout) {
    auto plugin = loadPlugin(testsupport::shippedPluginPath(GetParam().library));
    ASSERT_TRUE(plugin);
    auto* a = static_cast<sdk2::ModuleRecord*>(plugin->makeModule(0, 1, nullptr, 0x1234));
    auto* b = static_cast<sdk2::ModuleRecord*>(plugin->makeModule(0, 1, nullptr, 0x5678));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->object, b->object);
    for (auto* r : {a, b}) {
        uint32_t firstWords[2];
        // The first two 32-bit words are copied out raw, so the check does not depend on how the
        // struct names them.
        std::memcpy(firstWords, r, sizeof firstWords);
        EXPECT_EQ(firstWords[0], 0x5345507Bu);
        EXPECT_EQ(firstWords[1], 1u);
        EXPECT_NE(r->object, nullptr);
        EXPECT_EQ(r->zero16, 0);
        EXPECT_NE(r->dispatcher, nullptr);
        EXPECT_NE(r->process, nullptr);
        EXPECT_NE(r->event, nullptr);
        for (intptr_t word : r->zero32) {
            EXPECT_EQ(word, 0);
        }
    }
    EXPECT_EQ(a->hostHandle, 0x1234);
    EXPECT_EQ(b->hostHandle, 0x5678);
    // No callback: the module's host calls answer 0 and closing works all the same.
    EXPECT_EQ(a->dispatcher(a, sdk2::DISPATCH_CLOSE, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(b->dispatcher(b, sdk2::DISPATCH_CLOSE, 0, 0, nullptr, 0.0f), 1);
}

// The GUI record has its own leading word and its own block of zero words.
TEST_P(LibraryEntry, GuiRecordLayoutAndOpcodes) {
    auto plugin = loadPlugin(testsupport::shippedPluginPath(GetParam().library));
    ASSERT_TRUE(plugin);
    auto* gui = static_cast<sdk2::GuiRecord*>(plugin->makeModule(0, 2, nullptr, 0x4321));
    ASSERT_NE(gui, nullptr);
    uint32_t firstWords[2];
    std::memcpy(firstWords, gui, sizeof firstWords);
    EXPECT_EQ(firstWords[0], 0x5345504Du);
    EXPECT_EQ(firstWords[1], 1u);
    EXPECT_NE(gui->dispatcher, nullptr);
    EXPECT_EQ(gui->hostHandle, 0x4321);
    EXPECT_NE(gui->object, nullptr);
    for (intptr_t word : gui->zero20) {
        EXPECT_EQ(word, 0);
    }
    int32_t pair[2] = {3, 4};
    for (int32_t opcode = 0; opcode <= 20; ++opcode) {
        // Close is skipped in the loop because it destroys the object; it is sent once, at the
        // end.
        if (opcode == sdk2::GUI_CLOSE) {
            continue;
        }
        // Each opcode from 0 to 20 except close must answer 0, whatever arguments it gets.
        EXPECT_EQ(gui->dispatcher(gui, opcode, 1, 7, pair, 0.5f), 0) << "GUI opcode " << opcode;
    }
    // Close destroys the object (the sanitizer build shows nothing is left behind).
    EXPECT_EQ(gui->dispatcher(gui, sdk2::GUI_CLOSE, 0, 0, nullptr, 0.0f), 1);
}

// Tests are named after the library stem, so a failure shows which library failed.
INSTANTIATE_TEST_SUITE_P(OlderLibraries, LibraryEntry, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.library); });

TEST(OlderLibraryExports, OnlyTheTwoEntryPointsAreExported) {
#if defined(__linux__)
    for (const auto& identity : kLibraries) {
        const testsupport::ProgramRun nm = testsupport::runProgram(
            {"nm", "-D", "--defined-only", testsupport::shippedPluginPath(identity.library)});
        // An exit code of -1 means the tool could not be started at all.
        ASSERT_NE(nm.exitCode, -1) << "nm did not run";
        std::vector<std::string> symbols;
        std::istringstream lines(nm.out);
        std::string text;
        while (std::getline(lines, text)) {
            // Each nm line ends with the type letter, a space and the symbol name, so the name
            // follows the last space and the type is the character just before it.
            const auto lastSpace = text.find_last_of(' ');
            std::string symbol = text.substr(lastSpace + 1);
            symbol.erase(symbol.find_last_not_of("\n\r") + 1);
            // A line with no space, or a space at position 0, has no type letter and gets '?', so
            // it is not counted.
            const char type = lastSpace >= 1 ? text[lastSpace - 1] : '?';
            // These are nm's letters for defined global code, data, weak and indirect symbols;
            // local (lower-case) ones other than i and u are ignored.
            if (type == 'T' || type == 'D' || type == 'B' || type == 'W' || type == 'V' ||
                type == 'R' || type == 'i' || type == 'u') {
                symbols.push_back(symbol);
            }
        }
        // Sorting makes the comparison independent of nm's output order.
        std::sort(symbols.begin(), symbols.end());
        EXPECT_EQ(symbols, (std::vector<std::string>{"getModuleProperties", "makeModule"}))
            << identity.library;
    }
#else
    // The check depends on an nm run over an ELF shared library, so other platforms skip it.
    GTEST_SKIP() << "reads the ELF export table";
#endif
}

} // namespace
} // namespace sdk2test
