// Where an output named on the command line goes, found before anything is opened or written, so
// that the command can refuse a name that would destroy an input or another output, or a render
// that cannot fit:
//
//   a new name, a regular file  written under a temporary name and renamed over it at the end
//                               (an existing file's permission bits are kept)
//   a symbolic link             followed, link by link: its target is written by these rules, and
//                               the link stays
//   a FIFO, a character device  written directly: renaming over it would replace a node that is
//                               not the command's to replace
//   "-"                         standard output (a pipe, a terminal or a file), written directly
//
// A folder, a block device and a socket are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::render::output {

// What identifies a file whatever its spelling: its device and inode, or for a name that does not
// exist yet, the folder's device and inode with the name in it.
struct FileKey {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string newName; // empty for an existing file
    bool operator==(const FileKey&) const = default;
};

struct OutputTarget {
    enum class Kind {
        NewFile,     // nothing there yet: temporary file and rename
        RegularFile, // replaced by temporary file and rename
        Device,      // a FIFO or a character device: written directly
        StandardOutput,
    };
    Kind kind = Kind::NewFile;
    std::string named;        // as given on the command line
    std::string path;         // symbolic links followed; empty for standard output
    uint32_t permissions = 0; // a regular file's permission bits
    FileKey key;

    bool renamed() const { return kind == Kind::NewFile || kind == Kind::RegularFile; }
    bool standardOutput() const { return kind == Kind::StandardOutput; }
};

// Finds where `named` goes. False with one line in error when it is a folder, a block device or a
// socket, when its folder does not exist, or when its links go round.
bool resolveOutput(const std::string& named, OutputTarget& target, std::string& error);

// The identity of an existing file (links followed); false when there is none.
bool existingFileKey(const std::string& path, FileKey& key);

// False with one line in error when two outputs are the same file, or an output is one of the
// inputs (files that exist, compared by identity, not by spelling).
bool outputsApart(const std::vector<const OutputTarget*>& outputs,
                  const std::vector<std::string>& inputs, std::string& error);

// Bytes free for an unprivileged writer on the file system that will hold target; -1 when it
// cannot be told (a device, standard output, or statvfs failing).
int64_t freeBytesFor(const OutputTarget& target);

} // namespace plughost::render::output
