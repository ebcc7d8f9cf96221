// Where the command finds what the build put beside it: build/bin/plughost finds the plug-ins in
// build/plugins/ and the demo SoundFont in build/share/plugkit/.
#pragma once

#include <array>
#include <string>

namespace plughost::render {

// The folder holding the running program (".") when it cannot be found).
std::string executableFolder();
// build/plugins/<name>.so (or .dll) relative to the program.
std::string pluginBesideExecutable(const std::string& name);
// build/share/plugkit/<file> relative to the program.
std::string sharedFileBesideExecutable(const std::string& file);

// The stack the render plays when no SoundFont is given (in build/share/plugkit/): the demo's
// drum kit over the demo SoundFont.
constexpr std::array<const char*, 2> kDemoStack = {"demo-kit.sf2", "demo.sf2"};

} // namespace plughost::render
