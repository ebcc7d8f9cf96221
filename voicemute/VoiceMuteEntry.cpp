// The two exports of jqvoicemute. The library holds one module type, at index 0; its processing
// side is voicemute::Module, its GUI side the framework's empty GuiModule.
#include "sdk2/LibraryEntry.h"
#include "voicemute/VoiceMuteModule.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr sdk2::ModuleIdentity kIdentity{
    "JQ_Mute_Voice_Control",
    "Mute_Voice_Control_ID_JQ2008",
    "Mute Voice Control and Voice ID\n"
    "Version 2.91, 2008\n"
    "Mutes or fades out a voice when a new note arrives with the same voice ID, for use with\n"
    "the polyphony control module. Provides the note's voice or group ID number, which can\n"
    "drive switch and choice modules for automatic voice or group control.\n"
    "Free to use in your own patches and instruments; provided as is, without any warranty.",
};

} // namespace

SDK2_EXPORT int32_t SDK2_CDECL getModuleProperties(int32_t index,
                                                   sdk2::ModuleProperties* properties) {
    return sdk2::describeModule(kIdentity, index, properties);
}

SDK2_EXPORT void* SDK2_CDECL makeModule(int32_t index, int32_t type, sdk2::HostCallback callback,
                                        intptr_t hostHandle) {
    return sdk2::makeModuleOf<voicemute::Module>(index, type, callback, hostHandle);
}

#if defined(_WIN32)
// The load/unload entry does no work of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
