/*
 * Loads a plug-in library with the platform loader: LoadLibraryA, GetProcAddress and FreeLibrary
 * on Windows, and dlopen, dlsym and dlclose elsewhere. open returns null with an error on failure,
 * so every constructed object holds a loaded handle, which its destructor releases.
 */
#include "host/common/SharedLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plughost::common {

#if defined(_WIN32)

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& path, std::string& error) {
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) {
        error = path + ": not a loadable library (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& path, std::string& error) {
    // RTLD_LOCAL keeps each plug-in's symbols to itself, as separate DLLs would be.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror reports the latest loader error and may return null.
        const char* why = dlerror();
        error = path + ": not a loadable library (" + (why ? why : "unknown error") + ")";
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

#endif

} // namespace plughost::common
