// Windows: the shell's "open" verb, with no owner window, empty parameters and directory, shown
// maximised. The shell's result is not examined.
#include "platform/OpenWithDefaultHandler.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

void openWithDefaultHandler(const char16_t* path) {
    if (path == nullptr) {
        return;
    }
    // wchar_t is 16 bits on Windows, the same code units as char16_t.
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(path), L"", L"",
                  SW_SHOWMAXIMIZED);
}

} // namespace platform
