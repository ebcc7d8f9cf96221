// "QO System Command": one launch per press and release, and the name reaching the default
// handler untouched. A stand-in xdg-open placed first on PATH appends its arguments to a record
// file, so the test sees exactly what a real handler would receive.
//
// Linux only: on Windows the module hands the name to the shell's "open" verb, which a test
// cannot intercept without opening real programs.
#include "GuiToolsFixture.h"

#if !defined(_WIN32)

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace guitest {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

enum : int32_t { PIN_TRIGGER = 0, PIN_TARGET = 3 };

// A scratch folder with the stand-in handler; PATH points there first while the fixture lives.
class SystemCommand : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qosyscmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "bin");
        fs::create_directory(dir_ / "files");
        record_ = dir_ / "record";
        // Each call appends: its argument count, then each argument, all NUL-terminated.
        const fs::path handler = dir_ / "bin" / "xdg-open";
        std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" << record_.string()
                               << "'\n";
        fs::permissions(handler, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Every call recorded so far, each as its argument list.
    std::vector<Arguments> calls() const {
        std::ifstream in(record_, std::ios::binary);
        std::vector<std::string> fields;
        std::string field;
        while (std::getline(in, field, '\0')) {
            fields.push_back(field);
        }
        std::vector<Arguments> out;
        for (size_t i = 0; i < fields.size();) {
            const size_t n = std::stoul(fields[i]);
            out.emplace_back(fields.begin() + i + 1, fields.begin() + i + 1 + n);
            i += 1 + n;
        }
        return out;
    }

    // The handler runs on its own; wait (bounded) until it has been called count times.
    std::vector<Arguments> waitForCalls(size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<Arguments> seen = calls();
        while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = calls();
        }
        return seen;
    }

    // A press and release on a module whose target is a marker name: once its call is recorded,
    // every launch made before it has had the same time to arrive.
    void launchMarker(GuiModuleDriver& gui) {
        gui.reportText(PIN_TARGET, u"marker");
        gui.reportBool(PIN_TRIGGER, true);
        gui.reportBool(PIN_TRIGGER, false);
    }

    fs::path dir_;
    fs::path record_;
    std::string oldPath_;
};

// Children of this process that have exited and not been reaped.
int zombieChildren() {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    while (const dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...: the command may hold blanks, so read after the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        zombies += (state == 'Z' && parent == getpid()) ? 1 : 0;
    }
    closedir(proc);
    return zombies;
}

TEST_F(SystemCommand, LaunchesOncePerPressAndRelease) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> reports; // bool bytes as the host sends them
        size_t launches;
    };
    const std::vector<uint8_t> F = {0}, T = {1}, Two = {2};
    const Case cases[] = {
        {"false, true, true, false", {F, T, T, F}, 1},
        {"true, false, false", {T, F, F}, 1},
        {"a first false launches nothing", {F}, 0},
        {"pressed but not released", {F, T, T}, 0},
        {"two presses and releases", {T, F, T, F}, 2},
        {"a byte 2 is not false: no release", {T, Two}, 0},
        {"a byte 2 counts as pressed", {Two, F}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(record_);
        auto gui = create(u"QO System Command");
        gui->reportText(PIN_TARGET, u"document.txt");
        for (const auto& r : c.reports) {
            ASSERT_EQ(gui->reportRaw(PIN_TRIGGER, 1, r.data()), 0);
        }
        launchMarker(*gui);
        const std::vector<Arguments> seen = waitForCalls(c.launches + 1);
        ASSERT_EQ(seen.size(), c.launches + 1);
        size_t documents = 0;
        for (const Arguments& a : seen) {
            ASSERT_EQ(a.size(), 1u);
            documents += a[0] == "document.txt" ? 1 : 0;
        }
        EXPECT_EQ(documents, c.launches);
        EXPECT_TRUE(takeSends(*gui).empty()) << "the module writes no pins";
    }
}

TEST_F(SystemCommand, AResolvedNameReachesTheHandlerUnchangedAsOneArgument) {
    // Blanks, both quotes, ";", "$()" and a backquote: a shell would split, expand or run these.
    const std::string name = "-rf it's \"odd\"; $(touch pwned) `touch pwned2` & x.txt";
    std::ofstream(dir_ / "files" / name) << "content";
    auto gui = create(u"QO System Command");
    gui->host().files().addSearchFolder((dir_ / "files").string());
    gui->reportText(PIN_TARGET, std::u16string(name.begin(), name.end()));
    gui->reportBool(PIN_TRIGGER, true);
    gui->reportBool(PIN_TRIGGER, false);

    const std::vector<Arguments> seen = waitForCalls(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Arguments{(dir_ / "files" / name).string()});
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "files" / "pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(SystemCommand, AnUnresolvedNameStartingWithADashIsNotAnOption) {
    // The host hands back the name as given; as a relative name it is passed as "./" + name.
    const std::string name = "--version; $(touch pwned)";
    auto gui = create(u"QO System Command");
    gui->reportText(PIN_TARGET, std::u16string(name.begin(), name.end()));
    gui->reportBool(PIN_TRIGGER, true);
    gui->reportBool(PIN_TRIGGER, false);

    const std::vector<Arguments> seen = waitForCalls(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Arguments{"./" + name});
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(SystemCommand, NonAsciiNamesArriveAsUtf8) {
    auto gui = create(u"QO System Command");
    gui->reportText(PIN_TARGET, u"Caf\u00e9 \u266b \U0001F3B9.sf2");
    gui->reportBool(PIN_TRIGGER, true);
    gui->reportBool(PIN_TRIGGER, false);
    const std::vector<Arguments> seen = waitForCalls(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Arguments{"Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9F\x8E\xB9.sf2"});
}

// The host writes the full path into a buffer of 260 characters, the last one its terminator.
// A longer path would arrive cut to its first 259 characters, which may name another file: it
// opens nothing. The length that counts is the full path's, not the name's.
TEST_F(SystemCommand, AFullPathLongerThanItsBufferHoldsOpensNothing) {
    const fs::path files = dir_ / "files";
    const size_t folderLength = (files / "").string().size();
    // A file in the search folder whose full path has the given length.
    const auto resolvedName = [&](size_t fullLength) {
        const std::string name(fullLength - folderLength, 'r');
        std::ofstream(files / name) << "content";
        return name;
    };
    struct Case {
        const char* what;
        std::string name;
        std::string opened; // what the handler receives; empty: nothing
    };
    const std::string unresolved259 = "/" + std::string(258, 'u');
    const std::string resolved259 = resolvedName(259);
    const std::vector<Case> cases = {
        {"a name nothing resolves, 259 characters", unresolved259, unresolved259},
        {"a name nothing resolves, 260 characters", "/" + std::string(259, 'u'), ""},
        {"a name nothing resolves, 400 characters", "/" + std::string(399, 'u'), ""},
        {"a resolved name, full path 259 characters", resolved259, (files / resolved259).string()},
        {"a resolved name of 233 characters, full path 260", resolvedName(260), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(record_);
        auto gui = create(u"QO System Command");
        gui->host().files().addSearchFolder(files.string());
        gui->reportText(PIN_TARGET, std::u16string(c.name.begin(), c.name.end()));
        gui->reportBool(PIN_TRIGGER, true);
        gui->reportBool(PIN_TRIGGER, false);
        launchMarker(*gui);
        const size_t launches = c.opened.empty() ? 0 : 1;
        // The handlers run on their own: the marker's call may be recorded first.
        std::vector<Arguments> seen = waitForCalls(launches + 1);
        std::vector<Arguments> expected{{"marker"}};
        if (launches == 1) {
            expected.push_back({c.opened});
        }
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(SystemCommand, TheHandlerIsReapedWithoutWaitingOnTheUiThread) {
    auto gui = create(u"QO System Command");
    // A handler that lingers: the release must return long before it ends.
    std::ofstream(dir_ / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" << record_.string() << "'\nsleep 1\n";
    gui->reportText(PIN_TARGET, u"slow.txt");
    gui->reportBool(PIN_TRIGGER, true);
    const auto before = std::chrono::steady_clock::now();
    gui->reportBool(PIN_TRIGGER, false);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    ASSERT_EQ(waitForCalls(1).size(), 1u);

    // Once the handler has ended it does not stay behind as a zombie.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    while (zombieChildren() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(zombieChildren(), 0);
}

} // namespace
} // namespace guitest

#endif // !defined(_WIN32)
