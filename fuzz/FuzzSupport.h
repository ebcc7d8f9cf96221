// What every fuzz target needs besides its input: a failed invariant stops the run with a
// message (libFuzzer then saves the input as a crash), and the plug-ins' folder and a scratch
// folder for files the host hands to a module.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void invariantFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

// A folder of this process's own, in memory where the system offers it; made on first use.
std::string scratchFolder();

// Where the plug-ins were built (the build passes it in).
inline std::string pluginDir() {
    return PLUGKIT_PLUGIN_DIR;
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::invariantFailed(#condition, __FILE__, __LINE__);                               \
    } while (0)
