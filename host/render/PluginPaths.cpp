/*
 * Builds paths from the running program's own location: executableFolder finds the folder holding
 * the executable, and the two helpers append fixed relative paths to it.
 */
#include "host/render/PluginPaths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace plughost::render {

std::string executableFolder() {
#if defined(_WIN32)
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that fills the whole buffer may be cut short, so it counts as not found and the
    // folder falls back to ".".
    std::string self(path, length < MAX_PATH ? length : 0);
#else
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // A failed readlink returns -1, which leaves self empty.
    std::string self(path, length > 0 ? static_cast<size_t>(length) : 0);
#endif
    const size_t slash = self.find_last_of("/\\");
    // For example, "/opt/x/bin/plughost" gives "/opt/x/bin".
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string pluginBesideExecutable(const std::string& name) {
#if defined(_WIN32)
    const char* suffix = ".dll";
#else
    const char* suffix = ".so";
#endif
    return executableFolder() + "/../plugins/" + name + suffix;
}

std::string sharedFileBesideExecutable(const std::string& file) {
    return executableFolder() + "/../share/plugkit/" + file;
}

} // namespace plughost::render
