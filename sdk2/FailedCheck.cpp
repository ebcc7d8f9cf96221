#include "sdk2/FailedCheck.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace sdk2 {

void reportFailedCheck(const char* expression, const char* source) {
    const std::string line = std::string(source ? source : "?") +
                             ": check failed: " + (expression ? expression : "?") + "\n";
#if defined(_WIN32)
    OutputDebugStringA(line.c_str());
#else
    // One write of the whole line, so reports of several instances never interleave.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
#endif
}

} // namespace sdk2
