// An output file written the way its target calls for (host/render/output/OutputTarget.h):
//
// - a new name or a regular file appears whole or not at all: everything is written to a new
//   temporary file in the destination's folder (created exclusively, so no existing file or link
//   is followed), which commit() renames over the destination; a replaced file's permission bits
//   are kept. Until then, on any failure and on an interrupt
//   (host/render/output/InterruptCleanup.h) the temporary file is removed. Its name,
//   ".NAME.partial.XXXXXX", stays within the file system's limit for a name: a long NAME is
//   shortened in it.
// - a FIFO, a character device and standard output are written directly: what was written stays
//   written.
#pragma once

#include "host/render/output/OutputTarget.h"

#include <string>

namespace plughost::render::output {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside the target, or opens the device (a FIFO waits here for a
    // reader). False with one line in error when that fails.
    bool open(const OutputTarget& target, std::string& error);
    int descriptor() const { return fd_; }
    // Closes the file and, for a temporary file, renames it to the destination.
    bool commit(std::string& error);
    // Closes the file and removes a temporary file.
    void discard();

private:
    int fd_ = -1;
    OutputTarget target_;
    std::string temporary_;
    int cleanupSlot_ = -1;
};

} // namespace plughost::render::output
