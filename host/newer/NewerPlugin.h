// A newer-interface plug-in loaded by path: its library, its factory (from the one export
// MP_GetFactory) and the module description beside it. Modules created through it must all be
// released before the NewerPlugin goes, since its destruction unloads the library.
#pragma once

#include "host/common/ModuleDescription.h"
#include "host/common/SharedLibrary.h"
#include "sdk3/IMpFactory.h"

#include <memory>
#include <string>

namespace plughost::newer {

class NewerPlugin {
public:
    // Loads the library, asks MP_GetFactory for the factory and the factory for IMpFactory, and
    // reads <library name>.json beside it. Returns null with a one-line error for a path that is
    // not a loadable library, a library without MP_GetFactory, a factory that fails, or a
    // missing or refused description.
    static std::unique_ptr<NewerPlugin> load(const std::string& path, std::string& error);
    ~NewerPlugin();
    NewerPlugin(const NewerPlugin&) = delete;
    NewerPlugin& operator=(const NewerPlugin&) = delete;

    mp::IMpFactory* factory() const { return factoryInterface_; }
    const common::PluginDescription& description() const { return pluginDescription_; }
    const std::string& path() const { return library_->path(); }

    // IMpFactory::CreateModule with a copy of id (zero-terminated). *module receives the new
    // object (one reference, the caller's) or null; returns the factory's status.
    int32_t createModule(const std::u16string& id, int32_t kind, mp::IMpUnknown* hostObject,
                         mp::IMpUnknown** module) const;
    // IMpFactory::GetBuildInfo with a buffer of bufferLength characters.
    int32_t buildInfo(int32_t& version, std::u16string& text, int32_t bufferLength = 64) const;

private:
    NewerPlugin() = default;

    std::unique_ptr<common::SharedLibrary> library_; // destroyed last: unloads the code
    mp::IMpUnknown* factoryUnknown_ = nullptr;
    mp::IMpFactory* factoryInterface_ = nullptr;
    common::PluginDescription pluginDescription_;
};

} // namespace plughost::newer
