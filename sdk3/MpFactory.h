// The library's factory and its module registry. Module files register their create functions
// from file-level static initialisers, before the host can ask for the factory:
//
//     static const int32_t registered =
//         mp::RegisterModule(u"QO Sample Player", mp::MP_KIND_PROCESSING,
//                            &mp::createModule<SoundfontOscillator2>);
//
// The host reaches the factory through the one export MP_GetFactory (IMpFactory.h).
#pragma once

#include "sdk3/IMpFactory.h"
#include "sdk3/IMpPlugin.h"
#include "sdk3/IMpUserInterface.h"

#include <map>
#include <string>
#include <type_traits>

namespace mp {

// Creates one module object for the host object passed to CreateModule. Returns the module as
// IMpUnknown with a reference count of 0; may throw (CreateModule turns that into STATUS_FAILED).
using MpCreateFunction = IMpUnknown* (*)(IMpUnknown* host);

// The SDK version GetBuildInfo reports. Each library defines it once (zorsampler 30000,
// qoguitools 30200), so the shared factory code stays the same in both.
extern const int32_t kMpSdkVersion;

// One registered identifier with the create function of each kind (null when not registered).
struct ModuleEntry {
    std::u16string id;
    MpCreateFunction createProcessing = nullptr;
    MpCreateFunction createGui = nullptr;
};

class MpFactory : public IMpFactory {
public:
    MpFactory() = default;
    MpFactory(const MpFactory&) = delete;
    MpFactory& operator=(const MpFactory&) = delete;

    // IMpUnknown. The factory lives as long as the library: AddRef answers 16 and Release 1, and
    // neither changes anything.
    int32_t MP_STDCALL QueryInterface(const MpGuid* iid, void** object) override;
    int32_t MP_STDCALL AddRef() override;
    int32_t MP_STDCALL Release() override;
    // IMpFactory
    int32_t MP_STDCALL CreateModule(const char16_t* id, int32_t kind, IMpUnknown* host,
                                    void** object) override;
    int32_t MP_STDCALL GetBuildInfo(int32_t* version, int32_t bufferLength,
                                    char16_t* text) override;

    // Comes after the interface slots; frees every registry entry.
    virtual ~MpFactory();

    // Stores create for kind 0 (processing) or 1 (GUI) under id, replacing an earlier one of the
    // same kind. Other kinds are ignored.
    void registerCreateFunction(const char16_t* id, int32_t kind, MpCreateFunction create);

private:
    // Ordered by plain comparison of the 16-bit code units, then length; lookups are exact.
    std::map<std::u16string, ModuleEntry*> registry_;
};

// The library's factory, created (with an empty registry) on the first call.
MpFactory* GetFactory();

// Registers create for id and kind with the library's factory. Always returns 0; module files
// keep the result in a file-level variable so the call runs during static initialisation.
int32_t RegisterModule(const char16_t* id, int32_t kind, MpCreateFunction create);

// A create function for module class M, constructed with the host object. Hands back the
// IMpUnknown the module's own QueryInterface would give: the one of its IMpPlugin or
// IMpUserInterface base (unambiguous even when M also implements a drawing interface).
template <class M> IMpUnknown* createModule(IMpUnknown* host) {
    M* module = new M(host);
    if constexpr (std::is_base_of_v<IMpPlugin, M>) {
        return static_cast<IMpPlugin*>(module);
    } else {
        static_assert(std::is_base_of_v<IMpUserInterface, M>,
                      "a module implements IMpPlugin or IMpUserInterface");
        return static_cast<IMpUserInterface*>(module);
    }
}

} // namespace mp
