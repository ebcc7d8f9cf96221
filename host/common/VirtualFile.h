// A file the host makes itself and hands a plug-in through its file services as if it were on
// disk (the render's zone SoundFont: host/render/ZoneSoundfont.h). It is read in pieces, so that
// what it shares with a real file (a SoundFont's sample data) is read from that file as the
// plug-in asks for it and never copied into the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plughost::common {

class VirtualFile {
public:
    virtual ~VirtualFile() = default;
    virtual uint64_t size() const = 0;
    // Copies n bytes at offset into out; false when they are not all there or cannot be read.
    virtual bool readAt(uint64_t offset, void* out, size_t n) const = 0;
};

} // namespace plughost::common
