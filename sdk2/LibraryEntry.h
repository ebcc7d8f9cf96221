// The work behind the two exports of an older-interface library. Each library holds one module
// type; its entry file defines the exports with SDK2_EXPORT and forwards to these:
//
//   SDK2_EXPORT int32_t SDK2_CDECL getModuleProperties(int32_t index, sdk2::ModuleProperties* p) {
//       return sdk2::describeModule(kIdentity, index, p);
//   }
//   SDK2_EXPORT void* SDK2_CDECL makeModule(int32_t index, int32_t type, sdk2::HostCallback cb,
//                                           intptr_t hostHandle) {
//       return sdk2::makeModuleOf<Module>(index, type, cb, hostHandle);
//   }
#pragma once

#include "sdk2/Abi.h"
#include "sdk2/GuiModule.h"
#include "sdk2/Records.h"

#include <cstdint>
#include <new>

namespace sdk2 {

// The library's static texts.
struct ModuleIdentity {
    const char* name;
    const char* id;
    const char* about;
};

// Index 0: writes the texts and SDK2_INTERFACE_VERSION into properties and returns 1. Any other
// index (or a null record): writes nothing and returns 0.
int32_t describeModule(const ModuleIdentity& identity, int32_t index, ModuleProperties* properties);

// Index 0 and type MODULE_TYPE_PROCESSING: a new Module(callback, hostHandle), returning its
// ModuleRecord; type MODULE_TYPE_GUI: a new GuiModule, returning its GuiRecord. Anything else, or
// no memory: null, nothing created. The instance lives until the host's close opcode.
template <typename Module>
void* makeModuleOf(int32_t index, int32_t type, HostCallback callback, intptr_t hostHandle) {
    if (index != 0) {
        return nullptr;
    }
    if (type == MODULE_TYPE_PROCESSING) {
        auto* module = new (std::nothrow) Module(callback, hostHandle);
        return module ? static_cast<void*>(module->record()) : nullptr;
    }
    if (type == MODULE_TYPE_GUI) {
        auto* gui = new (std::nothrow) GuiModule(callback, hostHandle);
        return gui ? static_cast<void*>(gui->record()) : nullptr;
    }
    return nullptr;
}

} // namespace sdk2
