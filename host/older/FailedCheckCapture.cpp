/*
 * Redirects the process's standard error descriptor into an unlinked temporary file for as long as
 * a FailedCheckCapture lives, then reads that file back and picks out failed-check lines. The
 * constructor flushes stdio, keeps a raw duplicate of the temporary file, saves descriptor 2 and
 * points 2 at the capture. The destructor flushes and restores the saved descriptor. text()
 * rereads the file from its start, checks() splits that text into lines around the marker, and
 * reported() searches the result. On Windows a vectored exception handler also copies debug-print
 * text to standard error.
 */
#include "host/older/FailedCheckCapture.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace plughost::older {

namespace {
// Splits a line at its first occurrence: "SEPin: check failed: x > 0" gives source "SEPin" and
// expression "x > 0".
constexpr const char* kMarker = ": check failed: ";

#if defined(_WIN32)
// These wrappers let the capture code below call one set of descriptor functions on both
// platforms.
int dupFd(int fd) {
    return _dup(fd);
}
int dupFdTo(int fd, int to) {
    return _dup2(fd, to);
}
void closeFd(int fd) {
    _close(fd);
}
long seekFd(int fd, long offset, int whence) {
    return _lseek(fd, offset, whence);
}
int readFd(int fd, char* buffer, unsigned size) {
    return _read(fd, buffer, size);
}

// Windows plug-ins report failed checks with OutputDebugStringA, which raises the debug-print
// exception (code 0x40010006, DBG_PRINTEXCEPTION_C) before it looks for a debugger. A vectored
// handler sees it first, on the reporting thread, and copies the text to standard error, where the
// capture collects it; the exception then takes its usual course.
LONG CALLBACK copyDebugString(EXCEPTION_POINTERS* info) {
    constexpr DWORD debugPrint = 0x40010006;
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == debugPrint && r->NumberParameters >= 2) {
        const auto length = static_cast<size_t>(r->ExceptionInformation[0]); // with its zero
        const auto* text = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
        // A length of 1 is the terminating zero alone, so nothing is written for it.
        if (text != nullptr && length > 1) {
            std::fwrite(text, 1, length - 1, stderr);
            std::fflush(stderr);
        }
    }
    // The handler never consumes the exception; other handlers and the debugger lookup still see
    // it.
    return EXCEPTION_CONTINUE_SEARCH;
}
#else
int dupFd(int fd) {
    return dup(fd);
}
int dupFdTo(int fd, int to) {
    return dup2(fd, to);
}
void closeFd(int fd) {
    close(fd);
}
off_t seekFd(int fd, off_t offset, int whence) {
    return lseek(fd, offset, whence);
}
ssize_t readFd(int fd, char* buffer, size_t size) {
    return read(fd, buffer, size);
}
#endif
} // namespace

FailedCheckCapture::FailedCheckCapture() {
    // Flushing first keeps text buffered before the capture in the real standard error instead of
    // the file.
    std::fflush(stderr);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return;
    }
    // A raw duplicate is kept so the FILE can be closed at once while the capture reads through
    // seek and read.
    captureFd_ = dupFd(fileno(file));
    std::fclose(file); // the duplicate keeps the (already unlinked) file open
    savedFd_ = dupFd(2);
    // If any step fails, savedFd_ becomes -1 so the destructor does not overwrite descriptor 2,
    // and standard error keeps its old target.
    if (captureFd_ < 0 || savedFd_ < 0 || dupFdTo(captureFd_, 2) < 0) {
        if (savedFd_ >= 0) {
            closeFd(savedFd_);
        }
        savedFd_ = -1;
    }
#if defined(_WIN32)
    // The first argument 1 puts the handler ahead of handlers already registered. It is installed
    // even when the redirect failed.
    debugHandler_ = AddVectoredExceptionHandler(1, copyDebugString);
#endif
}

FailedCheckCapture::~FailedCheckCapture() {
#if defined(_WIN32)
    if (debugHandler_ != nullptr) {
        RemoveVectoredExceptionHandler(debugHandler_);
    }
#endif
    // Output still buffered at this point lands in the capture file, before descriptor 2 points
    // back.
    std::fflush(stderr);
    if (savedFd_ >= 0) {
        dupFdTo(savedFd_, 2);
        closeFd(savedFd_);
    }
    if (captureFd_ >= 0) {
        closeFd(captureFd_);
    }
}

std::string FailedCheckCapture::text() const {
    // Flushing makes stdio-buffered writes reach the file before it is read.
    std::fflush(stderr);
    std::string out;
    if (captureFd_ < 0) {
        return out;
    }
    // Descriptor 2 is a duplicate of captureFd_ and shares its file offset. Restoring the offset
    // to `end` afterwards keeps later writes appended instead of overwriting the text.
    const auto end = seekFd(captureFd_, 0, SEEK_CUR);
    seekFd(captureFd_, 0, SEEK_SET);
    char chunk[4096];
    for (;;) {
        const auto got = readFd(captureFd_, chunk, sizeof chunk);
        // Zero marks end of file and a negative value marks an error; either one ends the read.
        if (got <= 0) {
            break;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
    seekFd(captureFd_, end, SEEK_SET);
    return out;
}

std::vector<FailedCheck> FailedCheckCapture::checks() const {
    std::vector<FailedCheck> out;
    std::istringstream lines(text());
    std::string line;
    // Lines without the marker are skipped, and getline drops the newline.
    while (std::getline(lines, line)) {
        const auto at = line.find(kMarker);
        if (at != std::string::npos) {
            out.push_back(FailedCheck{line.substr(0, at), line.substr(at + std::strlen(kMarker))});
        }
    }
    return out;
}

bool FailedCheckCapture::reported(const std::string& expression, const std::string& source) const {
    for (const auto& c : checks()) {
        // An empty source matches any source, but the expression must match exactly.
        if (c.expression == expression && (source.empty() || c.source == source)) {
            return true;
        }
    }
    return false;
}

} // namespace plughost::older
