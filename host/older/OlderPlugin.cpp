/*
 * Opens an older-interface plug-in library, resolves its getModuleProperties and makeModule
 * exports, and copies a module's description out of the library's texts into strings the caller
 * owns.
 */
#include "host/older/OlderPlugin.h"

namespace plughost::older {

std::unique_ptr<OlderPlugin> OlderPlugin::load(const std::string& path, std::string& error) {
    auto library = common::SharedLibrary::open(path, error);
    if (!library) {
        return nullptr;
    }
    auto get = library->function<int32_t SDK2_CDECL(int32_t, sdk2::ModuleProperties*)>(
        "getModuleProperties");
    auto make =
        library->function<void * SDK2_CDECL(int32_t, int32_t, sdk2::HostCallback, intptr_t)>(
            "makeModule");
    // Both exports are required. A library lacking either is refused with one error line, and the
    // library object is destroyed when this function returns.
    if (get == nullptr || make == nullptr) {
        error =
            path + ": not an older-interface plug-in (getModuleProperties or makeModule missing)";
        return nullptr;
    }
    return std::unique_ptr<OlderPlugin>(new OlderPlugin(std::move(library), get, make));
}

bool OlderPlugin::describe(int32_t index, ModuleInfo& info) const {
    sdk2::ModuleProperties properties{};
    if (getProperties_(index, &properties) == 0) {
        return false;
    }
    // A null text from the library becomes an empty string rather than being copied.
    info.name = properties.name ? properties.name : "";
    info.id = properties.id ? properties.id : "";
    info.about = properties.about ? properties.about : "";
    info.version = properties.version;
    return true;
}

} // namespace plughost::older
