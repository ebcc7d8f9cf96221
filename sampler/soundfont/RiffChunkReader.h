// Reads a RIFF file whole into memory, walks its chunk tree there (sf2::RiffWalker: depth-first,
// pad bytes, odd-sized lists without theirs, sizes cut to the image, lists nested too deep stepped
// over) and copies the chunks a caller asked for.
//
// The file comes from the host as a HostFile and is read whole into memory; the walk works on that
// image only. A chunk is matched against the request list from the last request to the first;
// only the first match counts.
//
// One chunk may keep the image's storage instead of a copy (ChunkRequest::mayTakeImage), so a
// large file is held once, not twice.
#pragma once

#include "sampler/soundfont/ChunkRequest.h"
#include "sdk3/HostFile.h"
#include "sf2/Riff.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sampler {

class RiffChunkReader {
public:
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
    int enterFirstChunk(uint32_t* formType);
    void copyMatchingChunk(const sf2::Chunk& chunk, uint32_t parentType);
    // Gives the image, with the taken chunk's body moved to its front, to that chunk's request.
    void handOverImage();

    void dropImage();

    // Not zero-filled: every byte is overwritten by the file read before use.
    std::unique_ptr<uint8_t[]> image_;
    uint64_t imageSize_ = 0;
    sf2::MemorySource source_{nullptr, 0}; // the image, for the walker
    sf2::RiffWalker walker_;
    bool open_ = false;
    std::vector<ChunkRequest> requests_;
    // The request whose chunk takes over the image (-1: none), and where its body lies.
    int imageTaker_ = -1;
    bool taken_ = false;
    uint64_t takenOffset_ = 0;
    uint64_t takenSize_ = 0;
};

} // namespace sampler
