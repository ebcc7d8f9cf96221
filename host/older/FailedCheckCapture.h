// Catches the failed-check lines a plug-in writes while it is being driven. Plug-ins report a
// failed check as one stderr line "<source>: check failed: <expression>" (on Windows through
// OutputDebugStringA, whose text a handler of the capture copies to standard error). While a capture lives, everything written to the
// process's standard error goes into a temporary file instead; the capture hands it back.
#pragma once

#include <string>
#include <vector>

namespace plughost::older {

struct FailedCheck {
    std::string source;     // "SEModule_base", "SEPin"
    std::string expression; // the check's text
};

class FailedCheckCapture {
public:
    FailedCheckCapture();  // starts redirecting standard error
    ~FailedCheckCapture(); // restores it
    FailedCheckCapture(const FailedCheckCapture&) = delete;
    FailedCheckCapture& operator=(const FailedCheckCapture&) = delete;

    // Everything written to standard error since the capture began.
    std::string text() const;
    // The failed-check lines among it, in order.
    std::vector<FailedCheck> checks() const;
    // True when some failed check carried exactly this expression (and source, when given).
    bool reported(const std::string& expression, const std::string& source = "") const;

private:
    int savedFd_ = -1;
    int captureFd_ = -1;
#if defined(_WIN32)
    void* debugHandler_ = nullptr; // copies OutputDebugStringA text to standard error
#endif
};

} // namespace plughost::older
