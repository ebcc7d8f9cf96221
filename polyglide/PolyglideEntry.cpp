// The two exports of jqpolyglide. The library holds one module type, at index 0; its processing
// side is polyglide::Module (PolyglideModule.h), its GUI side the framework's empty GuiModule.
#include "polyglide/PolyglideModule.h"
#include "sdk2/LibraryEntry.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr sdk2::ModuleIdentity kIdentity{
    "JQ_Poly_Glide_NoteMod",
    "Polyphony_Glide_NoteMod_JQ2010",
    "Polyphony Control, Glide Reset and Note Modifier\n"
    "Version 3.00, 2010\n"
    "Restricts the number of notes that sound at the same time and ends the oldest note itself,\n"
    "so that voice stealing causes no clicks. Set the host's own polyphony 6 to 8 voices above\n"
    "this module's Max Polyphony. See the example files for typical patches.\n"
    "Also resets glide (portamento) for new notes and provides a per-note modifier value.\n"
    "Free to use in your own patches and instruments; provided as is, without any warranty.",
};

} // namespace

SDK2_EXPORT int32_t SDK2_CDECL getModuleProperties(int32_t index,
                                                   sdk2::ModuleProperties* properties) {
    return sdk2::describeModule(kIdentity, index, properties);
}

SDK2_EXPORT void* SDK2_CDECL makeModule(int32_t index, int32_t type, sdk2::HostCallback callback,
                                        intptr_t hostHandle) {
    return sdk2::makeModuleOf<polyglide::Module>(index, type, callback, hostHandle);
}

#if defined(_WIN32)
// The load/unload entry does no work of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
