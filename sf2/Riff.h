// The RIFF chunk tree of a SoundFont file, walked the one way every reader of the project walks it.
//
// Visiting order is depth-first: a LIST's children are visited where the LIST stands, and every
// chunk that is not a LIST is handed to the visitor with the type of its enclosing LIST (the form
// type for chunks directly inside the form). Odd-sized chunks are followed by a pad byte, which
// is stepped over. Writers that leave out the pad byte after an odd-sized LIST (compressed
// SoundFonts do so after their sample list) are understood where the next chunk shows it: the
// unpadded end is taken only when a chunk starts there and none starts after the pad byte, so a
// well-formed file walks exactly as with the pad byte.
//
// Damaged files never make the walk read outside the source: a chunk whose declared size runs
// past the source is cut to the source, and LIST chunks nested deeper than the descriptor stack
// holds (29 lists inside the form) are stepped over with everything inside them. Every step moves
// forward by at least a chunk header, so the walk always ends. The walk reads chunk headers only
// (and the type of each container), never a chunk's body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sf2 {

// Little-endian value of a four-character code: fourcc("RIFF") == 0x46464952.
constexpr uint32_t fourcc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

// Little-endian fields of the file.
inline uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Random-access reads from wherever the file is: an image in memory or an open file, so that a
// reader that needs a few chunks of a large file does not read it whole.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads n bytes at offset; false when they are not all there.
    virtual bool read(uint64_t offset, size_t n, uint8_t* out) = 0;
};

// A file image in memory (not copied: it must outlive the source).
class MemorySource final : public ByteSource {
public:
    MemorySource(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, size_t n, uint8_t* out) override;

private:
    const uint8_t* data_;
    uint64_t size_;
};

struct Chunk {
    uint32_t id = 0;
    uint32_t size = 0;       // body size, already cut to the source
    uint32_t type = 0;       // form or list type, 0 for plain chunks
    uint64_t dataOffset = 0; // body offset in the source
    bool isContainer = false;

    uint64_t end() const { return dataOffset + size; }
};

class RiffWalker {
public:
    static constexpr int stackSize = 30;

    // Enters the first chunk of source. True when it is a "RIFF" form with a type (form gets it),
    // false otherwise (form.type is 0).
    bool open(ByteSource& source, Chunk& form);

    // Walks the form that open() entered, calling visit(const Chunk&, uint32_t parentType) for
    // every chunk that is not a LIST.
    template <typename Visit> void walk(Visit&& visit) {
        Chunk chunk;
        while (next(chunk)) {
            visit(chunk, stack_[depth_].type);
        }
    }

private:
    // The next chunk that is not a LIST, entering and leaving lists on the way; false at the
    // form's end. The read position is moved past the returned chunk (and its pad byte).
    bool next(Chunk& chunk);
    // Reads the chunk header at the read position, within the container. False when no complete
    // header fits before the container's end (the container has no further children).
    bool descend(const Chunk& parent, Chunk& chunk);
    // Moves the read position past the chunk and its pad byte.
    void ascend(const Chunk& chunk);
    // Same for a LIST inside parent, which may lack the pad byte after an odd size.
    void ascendList(const Chunk& list, const Chunk& parent);
    // True when a chunk header that fits inside parent starts at offset: an id of four printable
    // characters and a size that does not run past the parent.
    bool startsChunk(uint64_t offset, const Chunk& parent) const;
    bool readU32At(uint64_t offset, uint32_t& value) const;

    ByteSource* source_ = nullptr;
    uint64_t sourceSize_ = 0;
    uint64_t position_ = 0;
    bool open_ = false;
    int depth_ = 0;
    Chunk stack_[stackSize];
};

} // namespace sf2
