// A plug-in library opened by path. The host reaches a plug-in only through the symbols it
// exports; this is the one place that loads and unloads libraries.
#pragma once

#include <memory>
#include <string>

namespace plughost::common {

class SharedLibrary {
public:
    // Opens the library at path. Returns null and fills error with one line when it is not a
    // loadable library.
    static std::unique_ptr<SharedLibrary> open(const std::string& path, std::string& error);
    ~SharedLibrary(); // unloads the library (its static clean-up runs)

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The exported symbol's address, or null when the library does not export it.
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }

    // Typed lookup: library.function<int32_t(void**)>("MP_GetFactory").
    template <typename Signature> Signature* function(const char* name) const {
        return reinterpret_cast<Signature*>(symbol(name));
    }

private:
    SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

} // namespace plughost::common
