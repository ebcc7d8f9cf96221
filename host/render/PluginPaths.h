// Where the command finds what the build put beside it: build/bin/plughost finds the plug-ins in
// build/plugins/ and the demo SoundFont in build/share/plugkit/.
#pragma once

#include <string>

namespace plughost::render {

// The folder holding the running program (".") when it cannot be found).
std::string executableFolder();
// build/plugins/<name>.so (or .dll) relative to the program.
std::string pluginBesideExecutable(const std::string& name);
// build/share/plugkit/<file> relative to the program.
std::string sharedFileBesideExecutable(const std::string& file);

} // namespace plughost::render
