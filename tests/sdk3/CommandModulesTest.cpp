// plughost modules PLUGIN, run as the command it is, on plug-ins of both interfaces.
#include "tests/support/BuiltPlugins.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct CommandRun {
    int exitCode = -1;
    std::vector<std::string> lines; // stdout and stderr together
};

CommandRun runPlughost(const std::string& arguments) {
    CommandRun run;
    const std::string command = "'" PLUGHOST_PATH "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        run.lines.push_back(line);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(PlughostModules, ListsEveryDescribedIdWithTheKindsThatCreate) {
    const CommandRun run =
        runPlughost("modules '" + testsupport::testPluginPath("sdk3testplugin") + "'");
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> expected = {
        "\"Test Recorder\" processing",
        "\"Test Thrower\"", // its constructor throws: no kind creates
        "\"Test Replaced\" processing",
        "\"Test Both Kinds\" processing gui",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST(PlughostModules, ShippedNewerPluginsList) {
    for (const char* plugin : {"zorsampler", "qoguitools"}) {
        const CommandRun run =
            runPlughost("modules '" + testsupport::shippedPluginPath(plugin) + "'");
        EXPECT_EQ(run.exitCode, 0) << plugin;
        EXPECT_FALSE(run.lines.empty()) << plugin;
        for (const std::string& line : run.lines) {
            EXPECT_EQ(line.front(), '"') << line;
        }
    }
}

TEST(PlughostModules, OlderInterfacePluginsListTheirOneModule) {
    const struct {
        const char* name;
        const char* line;
    } plugins[] = {
        {"jqpolyglide", "\"Polyphony_Glide_NoteMod_JQ2010\" processing gui"},
        {"jqvoicemute", "\"Mute_Voice_Control_ID_JQ2008\" processing gui"},
    };
    for (const auto& p : plugins) {
        const CommandRun run =
            runPlughost("modules '" + testsupport::shippedPluginPath(p.name) + "'");
        EXPECT_EQ(run.exitCode, 0) << p.name;
        EXPECT_EQ(run.lines, std::vector<std::string>{p.line}) << p.name;
    }
}

TEST(PlughostModules, RefusesWhatIsNotAPluginWithOneLine) {
    for (const std::string& path : {testsupport::testPluginPath("noentry"),
                                    testsupport::testPluginFolder() + "/sdk3testplugin.json",
                                    std::string("/nonexistent/plugin.so")}) {
        const CommandRun run = runPlughost("modules '" + path + "'");
        EXPECT_NE(run.exitCode, 0) << path;
        ASSERT_EQ(run.lines.size(), 1u) << path;
        EXPECT_NE(run.lines[0].find("plughost modules: "), std::string::npos) << run.lines[0];
    }
}

} // namespace
