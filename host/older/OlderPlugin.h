// An older-interface plug-in library (jqpolyglide, jqvoicemute, the test plug-in) opened by path.
// It offers its one module type through getModuleProperties and makeModule; OlderModuleHost
// drives the instances made here.
#pragma once

#include "host/common/SharedLibrary.h"
#include "sdk2/Abi.h"
#include "sdk2/Records.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plughost::older {

// What getModuleProperties wrote, copied out of the library's texts.
struct ModuleInfo {
    std::string name;
    std::string id;
    std::string about;
    int32_t version = 0;
};

class OlderPlugin {
public:
    // Opens the library and finds both exports. Null with one line in error when it cannot be
    // loaded or lacks an export.
    static std::unique_ptr<OlderPlugin> load(const std::string& path, std::string& error);

    // getModuleProperties(index, &properties): fills info and returns true when the library
    // describes that index (result non-zero).
    bool describe(int32_t index, ModuleInfo& info) const;

    // The exports themselves, called exactly as given.
    int32_t getModuleProperties(int32_t index, sdk2::ModuleProperties* properties) const {
        return getProperties_(index, properties);
    }
    void* makeModule(int32_t index, int32_t type, sdk2::HostCallback callback,
                     intptr_t hostHandle) const {
        return make_(index, type, callback, hostHandle);
    }

    const common::SharedLibrary& library() const { return *library_; }

private:
    OlderPlugin(std::unique_ptr<common::SharedLibrary> library,
                sdk2::GetModulePropertiesFunction get, sdk2::MakeModuleFunction make)
        : library_(std::move(library)), getProperties_(get), make_(make) {}

    std::unique_ptr<common::SharedLibrary> library_;
    sdk2::GetModulePropertiesFunction getProperties_;
    sdk2::MakeModuleFunction make_;
};

} // namespace plughost::older
