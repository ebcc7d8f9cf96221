// The plughost command table. Each command lives in its own file and registers itself with a
// file-level `static const bool registered = registerCommand({...});`.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plughost::cli {

struct Command {
    std::string name;  // first argument on the command line: "render", "modules", ...
    std::string usage; // one line shown by `plughost help`
    std::function<int(const std::vector<std::string>& args)> run; // args after the name
    // What `plughost help NAME` and `plughost NAME --help` print after the usage line: what the
    // command does and each option with its range and default.
    std::string help;
};

bool registerCommand(Command command);
const std::vector<Command>& commands();

} // namespace plughost::cli
