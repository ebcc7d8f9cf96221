// Walks the chunk tree of a RIFF file image and copies the chunks a caller asked for.
//
// The file comes from the host as a HostFile and is read whole into memory; the walk works on that
// image only. Visiting order is depth-first: a LIST's children are visited where the LIST stands.
// A chunk is matched against the request list from the last request to the first; only the first
// match counts. Odd-sized chunks are followed by a pad byte, which is stepped over.
//
// One chunk may keep the image's storage instead of a copy (ChunkRequest::mayTakeImage), so a
// large file is held once, not twice. Writers that leave out the pad byte after an odd-sized LIST
// are understood where the next chunk shows it.
//
// Damaged files never make the walk read outside the image: a chunk whose declared size runs past
// the image is cut to the image, and LIST chunks nested deeper than the descriptor stack holds are
// stepped over like unrequested chunks. Every step moves forward by at least a chunk header, so the
// walk always ends.
#pragma once

#include "sampler/soundfont/ChunkRequest.h"
#include "sdk3/HostFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sampler {

class RiffChunkReader {
public:
    static constexpr int stackSize = 30;

    // Reads the whole file into the reader's image (replacing any earlier image) and enters the
    // first chunk. Returns 0 when that chunk is a "RIFF" form (*formType gets its type), 1
    // otherwise
    // (*formType is 0).
    int openImage(mp::HostFile& file, uint32_t* formType);
    // Same, for an image the caller already holds (copied).
    int openImage(const std::vector<uint8_t>& image, uint32_t* formType);

    void addRequest(ChunkRequest request);

    // Copies every requested chunk, then drops the image. Always returns 0: a damaged tail ends the
    // walk, and what was copied until then stays.
    int walk();

    // Frees the image and the request list.
    void clear();

private:
    struct ChunkDescriptor {
        uint32_t id = 0;
        uint32_t size = 0;       // body size, already cut to the image
        uint32_t type = 0;       // form or list type, 0 for plain chunks
        uint64_t dataOffset = 0; // body offset in the image
        bool isContainer = false;
    };

    int enterFirstChunk(uint32_t* formType);
    // Reads the chunk header at the read position, within the container. False when no complete
    // header fits before the container's end (the container has no further children).
    bool descend(const ChunkDescriptor& parent, ChunkDescriptor& chunk);
    // Moves the read position past the chunk and its pad byte. False when that is past the image.
    bool ascend(const ChunkDescriptor& chunk);
    // Same for a LIST inside parent, which may lack the pad byte after an odd size.
    void ascendList(const ChunkDescriptor& list, const ChunkDescriptor& parent);
    // True when a chunk header that fits inside parent starts at offset: an id of four printable
    // characters and a size that does not run past the parent.
    bool startsChunk(uint64_t offset, const ChunkDescriptor& parent) const;
    uint64_t endOf(const ChunkDescriptor& chunk) const { return chunk.dataOffset + chunk.size; }
    uint32_t readU32(uint64_t offset) const;
    void copyMatchingChunk(const ChunkDescriptor& chunk, uint32_t parentType);
    // Gives the image, with the taken chunk's body moved to its front, to that chunk's request.
    void handOverImage();

    void dropImage();

    // Not zero-filled: every byte is overwritten by the file read before use.
    std::unique_ptr<uint8_t[]> image_;
    uint64_t imageSize_ = 0;
    uint64_t position_ = 0;
    bool open_ = false;
    std::vector<ChunkRequest> requests_;
    // The request whose chunk takes over the image (-1: none), and where its body lies.
    int imageTaker_ = -1;
    bool taken_ = false;
    uint64_t takenOffset_ = 0;
    uint64_t takenSize_ = 0;
    int depth_ = 0;
    ChunkDescriptor stack_[stackSize];
};

} // namespace sampler
