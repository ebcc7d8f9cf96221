// plughost modules PLUGIN, run as the command it is, on plug-ins of both interfaces.
#include "tests/support/BuiltPlugins.h"
#include "tests/support/RunPlughost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The exit code stays -1 unless the run sets it.
struct CommandRun {
    int exitCode = -1;
    std::vector<std::string> lines; // stdout and stderr together
};

// Runs plughost with stderr merged into stdout and splits the output at each '\n'. For example,
// "a\nb" gives {"a", "b"} and "a\n" gives only {"a"}, because the loop ends once start reaches the
// size; an empty line in the middle stays as "", and empty output gives no lines.
CommandRun runPlughost(const std::vector<std::string>& arguments) {
    const testsupport::ProgramRun program =
        testsupport::runPlughost(arguments, {.stderrIntoStdout = true});
    CommandRun run;
    run.exitCode = program.exitCode;
    size_t start = 0;
    while (start < program.out.size()) {
        size_t end = program.out.find('\n', start);
        if (end == std::string::npos) {
            end = program.out.size(); // a last line without its line end counts too
        }
        run.lines.push_back(program.out.substr(start, end - start));
        start = end + 1;
    }
    return run;
}

// Each described id is printed quoted, followed by the kinds that created a module for it; a
// module whose constructor throws is listed with no kind.
TEST(PlughostModules, ListsEveryDescribedIdWithTheKindsThatCreate) {
    const CommandRun run = runPlughost({"modules", testsupport::testPluginPath("sdk3testplugin")});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> expected = {
        "\"Test Recorder\" processing",
        "\"Test Thrower\"", // its constructor throws: no kind creates
        "\"Test Replaced\" processing",
        "\"Test Both Kinds\" processing gui",
    };
    EXPECT_EQ(run.lines, expected);
}

// For the shipped plugins only the form is checked: at least one line, and each line opens with a
// quoted id.
TEST(PlughostModules, ShippedNewerPluginsList) {
    for (const char* plugin : {"zorsampler", "qoguitools"}) {
        const CommandRun run = runPlughost({"modules", testsupport::shippedPluginPath(plugin)});
        EXPECT_EQ(run.exitCode, 0) << plugin;
        EXPECT_FALSE(run.lines.empty()) << plugin;
        for (const std::string& line : run.lines) {
            EXPECT_EQ(line.front(), '"') << line;
        }
    }
}

// An older-interface plugin lists exactly one line: its module's name and both kinds.
TEST(PlughostModules, OlderInterfacePluginsListTheirOneModule) {
    const struct {
        const char* name;
        const char* line;
    } plugins[] = {
        {"jqpolyglide", "\"Polyphony_Glide_NoteMod_JQ2010\" processing gui"},
        {"jqvoicemute", "\"Mute_Voice_Control_ID_JQ2008\" processing gui"},
    };
    for (const auto& p : plugins) {
        const CommandRun run = runPlughost({"modules", testsupport::shippedPluginPath(p.name)});
        EXPECT_EQ(run.exitCode, 0) << p.name;
        EXPECT_EQ(run.lines, std::vector<std::string>{p.line}) << p.name;
    }
}

// Covers a library without the entry point, a description file given as the plugin, and a path
// that does not exist. Each must end with a non-zero exit and print exactly one line carrying the
// "plughost modules: " prefix.
TEST(PlughostModules, RefusesWhatIsNotAPluginWithOneLine) {
    for (const std::string& path : {testsupport::testPluginPath("noentry"),
                                    testsupport::testPluginFolder() + "/sdk3testplugin.json",
                                    std::string("/nonexistent/plugin.so")}) {
        const CommandRun run = runPlughost({"modules", path});
        EXPECT_NE(run.exitCode, 0) << path;
        // ASSERT, so a case that printed more than one line stops the test before lines[0] is
        // read.
        ASSERT_EQ(run.lines.size(), 1u) << path;
        EXPECT_NE(run.lines[0].find("plughost modules: "), std::string::npos) << run.lines[0];
    }
}

} // namespace
