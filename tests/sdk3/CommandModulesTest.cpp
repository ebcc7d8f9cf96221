// plughost modules PLUGIN, run as the command it is, on plug-ins of both interfaces.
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
    const CommandRun run = runPlughost("modules '" PLUGKIT_TEST_PLUGIN_DIR
                                       "/sdk3testplugin" PLUGKIT_PLUGIN_SUFFIX "'");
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
    for (const char* plugin :
         {"zorsampler" PLUGKIT_PLUGIN_SUFFIX, "qoguitools" PLUGKIT_PLUGIN_SUFFIX}) {
        const CommandRun run =
            runPlughost(std::string("modules '" PLUGKIT_PLUGIN_DIR "/") + plugin + "'");
        EXPECT_EQ(run.exitCode, 0) << plugin;
        EXPECT_FALSE(run.lines.empty()) << plugin;
        for (const std::string& line : run.lines) {
            EXPECT_EQ(line.front(), '"') << line;
        }
    }
}

TEST(PlughostModules, OlderInterfacePluginsListTheirOneModule) {
    const struct {
        const char* file;
        const char* line;
    } plugins[] = {
        {"jqpolyglide" PLUGKIT_PLUGIN_SUFFIX, "\"Polyphony_Glide_NoteMod_JQ2010\" processing gui"},
        {"jqvoicemute" PLUGKIT_PLUGIN_SUFFIX, "\"Mute_Voice_Control_ID_JQ2008\" processing gui"},
    };
    for (const auto& p : plugins) {
        const CommandRun run =
            runPlughost(std::string("modules '" PLUGKIT_PLUGIN_DIR "/") + p.file + "'");
        EXPECT_EQ(run.exitCode, 0) << p.file;
        EXPECT_EQ(run.lines, std::vector<std::string>{p.line}) << p.file;
    }
}

TEST(PlughostModules, RefusesWhatIsNotAPluginWithOneLine) {
    for (const char* path :
         {PLUGKIT_TEST_PLUGIN_DIR "/noentry" PLUGKIT_PLUGIN_SUFFIX,
          PLUGKIT_TEST_PLUGIN_DIR "/sdk3testplugin.json", "/nonexistent/plugin.so"}) {
        const CommandRun run = runPlughost(std::string("modules '") + path + "'");
        EXPECT_NE(run.exitCode, 0) << path;
        ASSERT_EQ(run.lines.size(), 1u) << path;
        EXPECT_NE(run.lines[0].find("plughost modules: "), std::string::npos) << run.lines[0];
    }
}

} // namespace
