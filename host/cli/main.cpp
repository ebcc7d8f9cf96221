// plughost: loads plug-ins through their exports and drives them as the real host does.
#include "host/cli/Command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace plughost::cli {

// A function-local static is constructed on first use, so registerCommand works even when it runs
// from another file's static initializer before main.
static std::vector<Command>& table() {
    static std::vector<Command> all;
    return all;
}

bool registerCommand(Command command) {
    table().push_back(std::move(command));
    // Re-sorting after every insert keeps the list ordered by name no matter which registration
    // ran first, so usage lists commands alphabetically.
    std::sort(table().begin(), table().end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    return true;
}

const std::vector<Command>& commands() {
    return table();
}

} // namespace plughost::cli

static int printUsage(FILE* out) {
    std::fprintf(out, "usage: plughost COMMAND [ARGS...]\n"
                      "       plughost help [COMMAND]   plughost COMMAND --help   "
                      "plughost --version\n");
    for (const auto& c : plughost::cli::commands()) {
        std::fprintf(out, "  %s\n", c.usage.c_str());
    }
    // The stream tells the caller's intent: asked-for usage on stdout exits 0, while usage printed
    // after a misuse on stderr exits 2.
    return out == stdout ? 0 : 2;
}

static const plughost::cli::Command* findCommand(const std::string& name) {
    for (const auto& c : plughost::cli::commands()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

static int printHelp(const plughost::cli::Command& c) {
    std::printf("usage: plughost %s\n\n%s", c.usage.c_str(), c.help.c_str());
    return 0;
}

static bool asksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "-h" || a == "--help"; });
}

// Checked in this order: no command, --version, the three help spellings, an unknown command, a
// help flag among the command's arguments, and finally running the command.
int main(int argc, char** argv) {
    if (argc < 2) {
        return printUsage(stderr);
    }
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "--version") {
        std::printf("plughost %s\n", PLUGHOST_VERSION);
        return 0;
    }
    if (name == "help" || name == "--help" || name == "-h") {
        if (args.empty()) {
            return printUsage(stdout);
        }
        if (const plughost::cli::Command* c = findCommand(args[0])) {
            return printHelp(*c);
        }
        std::fprintf(stderr, "plughost help: unknown command '%s'\n", args[0].c_str());
        return printUsage(stderr);
    }
    const plughost::cli::Command* c = findCommand(name);
    if (c == nullptr) {
        std::fprintf(stderr, "plughost: unknown command '%s'\n", name.c_str());
        return printUsage(stderr);
    }
    // A help flag anywhere among the arguments wins over running. For example, "plughost render -o
    // x.wav --help" prints render's help and exits 0.
    if (asksForHelp(args)) {
        return printHelp(*c);
    }
    try {
        // A command that throws ends with status 1 and one stderr line naming the command and the
        // exception's text.
        return c->run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plughost %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}
