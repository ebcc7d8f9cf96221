#include "sdk3/MpFactory.h"

#include <algorithm>
#include <cstdio>

namespace mp {

namespace {

// The library-wide factory; created by the first RegisterModule during static initialisation.
MpFactory* theFactory = nullptr;

// The build text GetBuildInfo reports: "MS Compiler V%d" with this value.
constexpr int kCompilerVersion = 1600;

// Static clean-up: when the library is unloaded (dlclose / FreeLibrary, or process exit) the
// factory and every registry entry are freed. Module instances are the host's to release.
struct FactoryCleanup {
    ~FactoryCleanup() {
        delete GetFactory();
        theFactory = nullptr;
    }
};
const FactoryCleanup cleanupAtUnload;

} // namespace

MpFactory* GetFactory() {
    if (theFactory == nullptr) {
        theFactory = new MpFactory();
    }
    return theFactory;
}

int32_t RegisterModule(const char16_t* id, int32_t kind, MpCreateFunction create) {
    GetFactory()->registerCreateFunction(id, kind, create);
    return 0;
}

MpFactory::~MpFactory() {
    for (auto& [id, entry] : registry_) {
        delete entry;
    }
    registry_.clear();
}

void MpFactory::registerCreateFunction(const char16_t* id, int32_t kind, MpCreateFunction create) {
    if (kind != MP_KIND_PROCESSING && kind != MP_KIND_GUI) {
        return;
    }
    ModuleEntry*& entry = registry_[std::u16string(id)];
    if (entry == nullptr) {
        entry = new ModuleEntry{std::u16string(id), nullptr, nullptr};
    }
    (kind == MP_KIND_PROCESSING ? entry->createProcessing : entry->createGui) = create;
}

int32_t MpFactory::QueryInterface(const MpGuid* iid, void** object) {
    if (sameGuid(*iid, MP_IID_UNKNOWN) || sameGuid(*iid, MP_IID_FACTORY)) {
        *object = static_cast<IMpFactory*>(this);
        AddRef();
        return STATUS_OK;
    }
    *object = nullptr;
    return STATUS_UNSUPPORTED;
}

int32_t MpFactory::AddRef() {
    return 16;
}

int32_t MpFactory::Release() {
    return 1;
}

int32_t MpFactory::CreateModule(const char16_t* id, int32_t kind, IMpUnknown* host, void** object) {
    *object = nullptr;
    try {
        const auto found = registry_.find(std::u16string(id));
        if (found == registry_.end()) {
            return STATUS_UNSUPPORTED;
        }
        MpCreateFunction create = nullptr;
        if (kind == MP_KIND_PROCESSING) {
            create = found->second->createProcessing;
        } else if (kind == MP_KIND_GUI) {
            create = found->second->createGui;
        }
        if (create == nullptr) {
            return STATUS_UNSUPPORTED;
        }
        IMpUnknown* module = create(host);
        *object = module;
        module->AddRef();
        return STATUS_OK;
    } catch (...) {
        // Nothing may cross the library boundary; a constructor that threw left no object.
        *object = nullptr;
        return STATUS_FAILED;
    }
}

int32_t MpFactory::GetBuildInfo(int32_t* version, int32_t bufferLength, char16_t* text) {
    *version = kMpSdkVersion;
    char narrow[32];
    const int length = std::snprintf(narrow, sizeof narrow, "MS Compiler V%d", kCompilerVersion);
    if (bufferLength <= 0 || text == nullptr || length < 0) {
        return STATUS_OK;
    }
    // At most bufferLength characters including the terminating zero; longer text is cut.
    const int32_t copied = std::min<int32_t>(length, bufferLength - 1);
    for (int32_t i = 0; i < copied; ++i) {
        text[i] = static_cast<char16_t>(narrow[i]);
    }
    text[copied] = u'\0';
    return STATUS_OK;
}

} // namespace mp

// The one export: the factory as IMpUnknown, status 0.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int32_t MP_STDCALL MP_GetFactory(void** factory)
#else
extern "C" __attribute__((visibility("default"))) int32_t MP_STDCALL MP_GetFactory(void** factory)
#endif
{
    return mp::GetFactory()->QueryInterface(&mp::MP_IID_UNKNOWN, factory);
}
