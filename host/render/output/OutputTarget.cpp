/*
 * Turns an output name from the command line into an OutputTarget before anything is opened. "-"
 * becomes standard output. Other names are walked with lstat, following symbolic links one at a
 * time until a non-link or nothing is found, and that node's type picks the Kind or refuses it.
 * Each target carries a FileKey, which is device and inode, or the folder's device and inode plus
 * the new name. outputsApart compares these keys so that two spellings of one file collide.
 * freeBytesFor measures the file system that the written bytes will actually land on.
 */
#include "host/render/output/OutputTarget.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plughost::render::output {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// Examples: "dir/a.wav" gives "dir", "/a.wav" gives "/", and "a.wav" gives ".". The result can
// always be passed to stat or statvfs.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileKey keyOf(const struct stat& st) {
    // newName stays empty here; newFileTarget fills it in for a name that does not exist yet.
    return FileKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}};
}

// The path a symbolic link names, read relative to the link's folder.
bool followLink(std::string& path, std::string& error) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink does not terminate the string, and a result that fills all 4096 bytes may be cut
    // short, so that case is reported as ENAMETOOLONG.
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
        error = std::string(std::strerror(n < 0 ? errno : ENAMETOOLONG));
        return false;
    }
    target.resize(static_cast<size_t>(n));
    // An absolute target replaces the path. A relative one is joined to the link's folder, so link
    // "out/x.wav" pointing to "../y.wav" becomes "out/../y.wav". A link named without any slash
    // already sits in the current folder.
    path = target.front() == '/' || path.find('/') == std::string::npos
               ? target
               : folderOf(path) + "/" + target;
    return true;
}

// Standard output, whatever it is.
bool standardOutputTarget(OutputTarget& target, std::string& error) {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0) {
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        return false;
    }
    target.kind = OutputTarget::Kind::StandardOutput;
    target.key = keyOf(st);
    return true;
}

// Nothing at path (links followed) could be looked at: a new name, in a folder that must exist.
// Call it right after the failed lstat, with its errno.
bool newFileTarget(const std::string& path, OutputTarget& target, std::string& error) {
    const std::string& named = target.named;
    // Only ENOENT means a new name. Any other lstat failure, such as EACCES, ends the resolution
    // with that error.
    if (errno != ENOENT) {
        error = "cannot write " + named + ": " + std::strerror(errno);
        return false;
    }
    struct stat folder {};
    const bool found = ::stat(folderOf(path).c_str(), &folder) == 0;
    if (!found || !S_ISDIR(folder.st_mode)) {
        // A folder path that exists but is not a directory reports ENOTDIR; a missing folder
        // reports stat's own errno.
        error = "cannot write " + named + ": " +
                (found ? std::strerror(ENOTDIR) : std::strerror(errno));
        return false;
    }
    target.kind = OutputTarget::Kind::NewFile;
    // Two outputs that name the same new file in the same folder get equal keys, however the
    // folder is spelled.
    target.key = keyOf(folder);
    target.key.newName = nameOf(path);
    return true;
}

// Something that is not a link is at path: a regular file or a device to write, or a kind
// refused.
bool existingTarget(const std::string& path, const struct stat& st, OutputTarget& target,
                    std::string& error) {
    const std::string& named = target.named;
    const char* refused = S_ISDIR(st.st_mode)    ? "a folder"
                          : S_ISBLK(st.st_mode)  ? "a block device"
                          : S_ISSOCK(st.st_mode) ? "a socket"
                                                 : nullptr;
    if (refused != nullptr) {
        // For example, named "out" linking to "/tmp/d" gives "out (/tmp/d) is a folder, not a file
        // to write".
        error = named + (path == named ? "" : " (" + path + ")") + " is " + refused +
                ", not a file to write";
        return false;
    }
    // Whatever is neither refused nor regular, such as a FIFO or a character device, is written
    // directly.
    target.kind =
        S_ISREG(st.st_mode) ? OutputTarget::Kind::RegularFile : OutputTarget::Kind::Device;
    // These bits, special bits included, are what OutputFile gives the temporary file with fchmod.
    target.permissions = static_cast<uint32_t>(st.st_mode & 07777);
    target.key = keyOf(st);
    return true;
}

} // namespace

bool resolveOutput(const std::string& named, OutputTarget& target, std::string& error) {
    target = OutputTarget{};
    target.named = named;
    if (named.empty()) {
        error = "no output file given";
        return false;
    }
    if (named == "-") {
        return standardOutputTarget(target, error);
    }
    std::string path = named;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (!newFileTarget(path, target, error)) {
                return false;
            }
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string why;
            // At most 40 links are followed. Finding yet another link after that leaves why empty,
            // which selects the loop message below.
            if (links == kMaxLinks || !followLink(path, why)) {
                error = "cannot write " + named + ": " +
                        (why.empty() ? std::string("too many levels of symbolic links") : why);
                return false;
            }
            continue;
        }
        if (!existingTarget(path, st, target, error)) {
            return false;
        }
        break;
    }
    // OutputFile needs the path with links resolved, because it creates the temporary file and
    // renames within the final file's folder. named stays unchanged for messages.
    target.path = path;
    return true;
}

bool existingFileKey(const std::string& path, FileKey& key) {
    struct stat st {};
    // stat follows links, so an input reached through a link still matches its output. A missing
    // input returns false and never clashes.
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    key = keyOf(st);
    return true;
}

bool outputsApart(const std::vector<const OutputTarget*>& outputs,
                  const std::vector<std::string>& inputs, std::string& error) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        // Each pair is checked once. The message names the earlier output first.
        for (size_t k = 0; k < i; ++k) {
            if (outputs[i]->key == outputs[k]->key) {
                error = outputs[k]->named + " and " + outputs[i]->named +
                        " are the same file: give each output a name of its own";
                return false;
            }
        }
        for (const std::string& input : inputs) {
            FileKey key;
            // An output with a newName can never equal an input's key, because existingFileKey
            // leaves newName empty.
            if (existingFileKey(input, key) && key == outputs[i]->key) {
                error = "the output " + outputs[i]->named + " is the input " + input +
                        ": writing it would destroy it";
                return false;
            }
        }
    }
    return true;
}

int64_t freeBytesFor(const OutputTarget& target) {
    struct statvfs fs {};
    bool known = false;
    // A renamed output is first written as a temporary file in the destination's folder. Standard
    // output counts only when it is a regular file.
    if (target.renamed()) {
        known = ::statvfs(folderOf(target.path).c_str(), &fs) == 0;
    } else if (target.standardOutput()) {
        struct stat st {};
        known = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
                ::fstatvfs(STDOUT_FILENO, &fs) == 0;
    }
    if (!known) {
        return -1;
    }
    // f_bavail leaves out blocks reserved for a privileged writer. The product is clamped so that
    // the signed result cannot wrap.
    const uint64_t bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return bytes > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

} // namespace plughost::render::output
