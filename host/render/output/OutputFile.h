// An output file that appears whole or not at all: everything is written to a new temporary file
// in the destination's folder (created exclusively, so no existing file or link is followed),
// which commit() renames over the destination. Until then, and on any failure, the temporary file
// is removed when the object goes.
#pragma once

#include <string>

namespace plughost::patch {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside path. False with one line in error when the folder
    // cannot take a new file or path names a folder.
    bool open(const std::string& path, std::string& error);
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the temporary file and renames it to the destination.
    bool commit(std::string& error);
    // Closes and removes the temporary file.
    void discard();

private:
    int fd_ = -1;
    std::string path_;
    std::string temporary_;
};

} // namespace plughost::patch
