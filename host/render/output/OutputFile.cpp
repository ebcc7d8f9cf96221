#include "host/render/output/OutputFile.h"

#include "host/render/output/InterruptCleanup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plughost::render::output {

namespace {

constexpr const char* kPartial = ".partial.XXXXXX";
// What most file systems allow, for a folder that does not say.
constexpr long kCommonNameMax = 255;

// The temporary name for a destination called `name`, in a folder whose names hold at most
// nameMax bytes: the pattern mkstemp fills in.
std::string temporaryPattern(const std::string& name, long nameMax) {
    const size_t added = 1 + std::strlen(kPartial);
    const size_t room =
        nameMax > static_cast<long>(added) ? static_cast<size_t>(nameMax) - added : 1;
    size_t keep = std::min(name.size(), room);
    // Never half a UTF-8 character: back off over its continuation bytes.
    while (keep < name.size() && keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return "." + name.substr(0, keep) + kPartial;
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const OutputTarget& target, std::string& error) {
    discard();
    target_ = target;
    if (target.standardOutput()) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    if (target.kind == OutputTarget::Kind::Device) {
        fd_ = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = "cannot write " + target.named + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    const size_t slash = target.path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1);
    const std::string name =
        slash == std::string::npos ? target.path : target.path.substr(slash + 1);
    long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = kCommonNameMax;
    }
    const std::string pattern = folder + temporaryPattern(name, nameMax);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // An interrupt between creating the file and registering it would leave it behind.
    const InterruptCleanup::Hold hold;
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        error = "cannot write " + target.named + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    temporary_ = buffer.data();
    cleanupSlot_ = InterruptCleanup::add(temporary_.c_str());
    // mkstemp makes the file private; the result gets the permissions of the file it replaces,
    // or those a new file would get.
    mode_t mode = static_cast<mode_t>(target.permissions);
    if (target.kind == OutputTarget::Kind::NewFile) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + target_.named + ": not open";
        return false;
    }
    if (target_.standardOutput()) {
        fd_ = -1; // stays open for the process
        return true;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (temporary_.empty()) {
        if (closed != 0) {
            error = "cannot write " + target_.named + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    const InterruptCleanup::Hold hold;
    if (closed != 0 || std::rename(temporary_.c_str(), target_.path.c_str()) != 0) {
        error = "cannot write " + target_.named + ": " + std::strerror(errno);
        discard();
        return false;
    }
    InterruptCleanup::release(cleanupSlot_);
    cleanupSlot_ = -1;
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && !target_.standardOutput()) {
        ::close(fd_);
    }
    fd_ = -1;
    if (!temporary_.empty()) {
        const InterruptCleanup::Hold hold;
        ::unlink(temporary_.c_str());
        InterruptCleanup::release(cleanupSlot_);
        cleanupSlot_ = -1;
        temporary_.clear();
    }
}

} // namespace plughost::render::output
