#include "host/common/InputFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plughost::common {

namespace {

#if defined(_WIN32)
using StatRecord = struct _stat64;
int statPath(const char* path, StatRecord* out) {
    return ::_stat64(path, out);
}
int statOpen(int fd, StatRecord* out) {
    return ::_fstat64(fd, out);
}
// Windows has no FIFOs or devices under a file name that a plain open would wait on.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
using StatRecord = struct stat;
int statPath(const char* path, StatRecord* out) {
    return ::stat(path, out);
}
int statOpen(int fd, StatRecord* out) {
    return ::fstat(fd, out);
}
// O_NONBLOCK: a FIFO opens at once even without a writer (and is then refused); O_NOCTTY: a
// terminal named as input never becomes ours.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif

// What a file that is not a regular one is, for the reason line.
std::string kindOf(const StatRecord& s) {
    const auto mode = s.st_mode;
    if (S_ISDIR(mode)) {
        return "a directory, not a regular file";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe), not a regular file";
    }
    if (S_ISCHR(mode)) {
        return "a character device, not a regular file";
    }
#if !defined(_WIN32)
    if (S_ISBLK(mode)) {
        return "a block device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "a socket, not a regular file";
    }
#endif
    return "not a regular file";
}

std::string errorText(int error) {
    if (error == ENOENT || error == ENOTDIR) {
        return "no such file";
    }
    std::string text = std::strerror(error);
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

} // namespace

InputFile::~InputFile() {
    close();
}

void InputFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    size_ = 0;
}

bool InputFile::open(const std::string& path, std::string& why) {
    close();
    StatRecord named{};
    if (statPath(path.c_str(), &named) != 0) {
        why = errorText(errno);
        return false;
    }
    if (!S_ISREG(named.st_mode)) {
        why = kindOf(named); // refused before anything is opened
        return false;
    }
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
        why = errorText(errno);
        return false;
    }
    StatRecord opened{};
    if (statOpen(fd, &opened) != 0) {
        why = errorText(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(opened.st_mode)) {
        why = kindOf(opened); // another file took the name between the look and the open
        ::close(fd);
        return false;
    }
#if !defined(_WIN32)
    // Reads from a regular file never wait anyway; the descriptor is an ordinary one again.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
    fd_ = fd;
    size_ = static_cast<uint64_t>(opened.st_size);
    return true;
}

bool InputFile::readAt(uint64_t offset, void* out, size_t n) {
    if (fd_ < 0 || offset > size_ || n > size_ - offset) {
        return false;
    }
    auto* to = static_cast<char*>(out);
#if defined(_WIN32)
    if (::_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return false;
    }
#endif
    while (n > 0) {
        const size_t chunk = std::min<size_t>(n, 1u << 30);
#if defined(_WIN32)
        const int got = ::_read(fd_, to, static_cast<unsigned>(chunk));
#else
        const ssize_t got = ::pread(fd_, to, chunk, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
#endif
        if (got <= 0) {
            return false; // an error, or the file became shorter since the open
        }
        to += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace plughost::common
