// plughost: loads plug-ins through their exports and drives them as the real host does.
#include "host/cli/Command.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace plughost {

static std::vector<Command>& table() {
    static std::vector<Command> all;
    return all;
}

bool registerCommand(Command command) {
    table().push_back(std::move(command));
    std::sort(table().begin(), table().end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    return true;
}

const std::vector<Command>& commands() { return table(); }

} // namespace plughost

static int printUsage(FILE* out) {
    std::fprintf(out, "usage: plughost COMMAND [ARGS...]\n");
    for (const auto& c : plughost::commands()) {
        std::fprintf(out, "  %s\n", c.usage.c_str());
    }
    return out == stdout ? 0 : 2;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        return printUsage(stderr);
    }
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        return printUsage(stdout);
    }
    for (const auto& c : plughost::commands()) {
        if (c.name == name) {
            try {
                return c.run(std::vector<std::string>(argv + 2, argv + argc));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "plughost %s: %s\n", name.c_str(), e.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "plughost: unknown command '%s'\n", name.c_str());
    return printUsage(stderr);
}
