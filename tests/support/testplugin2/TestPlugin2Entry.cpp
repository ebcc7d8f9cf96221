// The two exports of the older-interface test plug-in.
#include "sdk2/LibraryEntry.h"
#include "tests/support/testplugin2/TestModule.h"

namespace {

// Name, identifier and description that describeModule reports for this plug-in's module.
constexpr sdk2::ModuleIdentity kIdentity{
    "Test Module 2",
    "Test_Module_SDK2",
    "Test module\nExercises the older-interface framework.",
};

} // namespace

SDK2_EXPORT int32_t SDK2_CDECL getModuleProperties(int32_t index,
                                                   sdk2::ModuleProperties* properties) {
    // Fills properties for index and returns describeModule's result.
    return sdk2::describeModule(kIdentity, index, properties);
}

SDK2_EXPORT void* SDK2_CDECL makeModule(int32_t index, int32_t type, sdk2::HostCallback callback,
                                        intptr_t hostHandle) {
    // makeModuleOf builds a TestModule for this index and type, giving it the host's callback and
    // handle.
    return sdk2::makeModuleOf<testplugin2::TestModule>(index, type, callback, hostHandle);
}
