// Opening a file, folder or program with the system's default handler, as a user's double-click
// would. The call returns at once: it never waits for the handler to start or finish, and nothing
// about the outcome is reported (a name that cannot be opened is simply ignored).
#pragma once

namespace platform {

// [UI thread] path: zero-terminated UTF-16 text, handed to the handler as one unit. Windows: the
// shell's "open" verb, shown maximised. Linux: xdg-open, started directly (never through a shell)
// with the path as its only argument.
void openWithDefaultHandler(const char16_t* path);

} // namespace platform
