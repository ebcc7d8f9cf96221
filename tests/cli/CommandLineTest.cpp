// plughost's command line as a user meets it: help for every command, the version, and errors
// for option values that name what the option takes.
#include "tests/render/RenderFixture.h"

#include <regex>
#include <sstream>

namespace {

using rendertest::RenderTest;
using testsupport::runPlughost;

// The command names `plughost help` lists, from its "  NAME ..." lines (indented by two).
std::vector<std::string> listedCommands() {
    // The function returns a vector, so it checks with EXPECT rather than ASSERT: a gtest ASSERT
    // can only return from a void function.
    const auto run = runPlughost({"help"});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        // A command line is indented by exactly two spaces, so the third character is not a space;
        // lines indented further carry a command's text and are skipped, as are lines of two
        // characters or fewer.
        if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            // The name runs from column 2 to the next space: "  render -o FILE" gives "render".
            // With no space, find returns npos, and substr takes the rest of the line: "  help"
            // gives "help".
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

TEST(PlughostHelp, EveryCommandAnswersHelpInAllThreeSpellings) {
    const auto names = listedCommands();
    // At least six names, so that a change in the help's layout that yields no names fails here
    // instead of passing with an empty loop.
    ASSERT_GE(names.size(), 6u);
    for (const std::string& name : names) {
        const auto viaHelp = runPlughost({"help", name});
        ASSERT_EQ(viaHelp.exitCode, 0) << name << ": " << viaHelp.err;
        // rfind from position 0 tests a prefix: the output must begin with the usage line for this
        // command.
        EXPECT_EQ(viaHelp.out.rfind("usage: plughost " + name, 0), 0u) << viaHelp.out;
        // More than the usage line: what the command does.
        EXPECT_GT(std::count(viaHelp.out.begin(), viaHelp.out.end(), '\n'), 3) << viaHelp.out;
        // Each flag must print exactly what `plughost help NAME` prints, on stdout, with nothing
        // on stderr.
        for (const char* flag : {"--help", "-h"}) {
            const auto viaFlag = runPlughost({name, flag});
            EXPECT_EQ(viaFlag.exitCode, 0) << name << " " << flag << ": " << viaFlag.err;
            EXPECT_EQ(viaFlag.out, viaHelp.out) << name << " " << flag;
            EXPECT_TRUE(viaFlag.err.empty()) << viaFlag.err;
        }
    }
    // An unknown command exits with 2 and names itself on stderr.
    const auto unknown = runPlughost({"help", "nosuchcommand"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("nosuchcommand"), std::string::npos) << unknown.err;
}

TEST(PlughostHelp, VersionPrintsOneLine) {
    const auto run = runPlughost({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // regex_match needs the whole output to match, so there is exactly one line, ended by a
    // newline, with a version of two or three numeric parts.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("plughost [0-9]+\\.[0-9]+(\\.[0-9]+)?\n")))
        << run.out;
}

TEST_F(RenderTest, ValuesOutsideTheirRangeNameTheRange) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case pairs one command line holding a bad value with the text its error must contain:
    // the option, the value in quotes, and the range or the choices.
    const std::vector<Case> cases{
        {{"render", "-o", path("o.wav"), "--voices", "33"},
         "--voices: \"33\" is not an integer from 1 to 32"},
        {{"render", "-o", path("o.wav"), "--channel", "0"},
         "--channel: \"0\" is not an integer from 1 to 16"},
        {{"render", "-o", path("o.wav"), "--interp", "2"},
         "--interp: \"2\" is not one of 0, 1, 4, 8"},
        {{"render", "-o", path("o.wav"), "--release", "61"},
         "--release: \"61\" is not a number from 0 to 60"},
        {{"render", "-o", path("o.wav"), "--rate", "abc"},
         "--rate: \"abc\" is not an integer from 8000 to 192000"},
        {{"midi", path("in.mid"), "--transpose", "49"},
         "--transpose: \"49\" is not an integer from -48 to 48"},
        {{"midi", path("in.mid"), "--glide", "Fast"}, "--glide: \"Fast\" is not one of OFF, Chord"},
        {{"midi", path("in.mid"), "--off-comp", "11"}, "--off-comp: \"11\" is not one of 0, 1, 2"},
        {{"extract", path("in.mid"), "-o", path("o.mid"), "--program", "128"},
         "--program: \"128\" is not an integer from 0 to 127"},
        {{"draw", "p.so", "id", "--size", "0x5"}, "--size: \"0x5\" is not WIDTHxHEIGHT"},
    };
    for (const Case& c : cases) {
        const auto run = plughost(c.args);
        // A bad value exits with 2, the same code as an unknown help topic above.
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Exactly one newline: the error is a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(listing().empty()) << c.says;
    }
}

} // namespace
