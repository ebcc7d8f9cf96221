// The Windows library entry routine: remembers the instance handle and accepts every reason.
// Elsewhere the loader has no such entry and this file compiles to nothing.
#if defined(_WIN32)
#include <windows.h>

namespace mp {
HINSTANCE moduleInstance = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
    mp::moduleInstance = instance;
    return TRUE;
}
#endif
