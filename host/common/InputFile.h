// A file the host reads as input (a SoundFont, a MIDI file): a regular file, or nothing. A FIFO,
// a device, a folder or a socket is refused with a reason that names what it is, and the open
// never waits: the path is looked at before it is opened, opened without waiting for a writer,
// and looked at again through the open descriptor, so a name swapped in between is caught too.
//
//     InputFile in;
//     std::string why;
//     if (!in.open(path, why)) { ... "cannot open " + path + ": " + why ... }
//     in.size(); in.readAt(offset, buffer, n);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plughost::common {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path (its bytes as given) for reading. False with the reason in why ("no such
    // file", "a directory, not a regular file", ...) when it is missing, cannot be opened or is
    // not a regular file.
    bool open(const std::string& path, std::string& why);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // The size at the open.
    uint64_t size() const { return size_; }
    // Reads n bytes at offset; false when they are not all there.
    bool readAt(uint64_t offset, void* out, size_t n);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace plughost::common
