// One entry of RiffChunkReader's request list: which chunk to copy (by the type of its enclosing
// LIST and its own id) and where the copy, its record count and its offset go.
#pragma once

#include "sf2/Riff.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sampler {

using sf2::fourcc;

struct ChunkRequest {
    std::string label;   // descriptive name, kept with the request; never used for matching
    uint32_t parentType; // type of the enclosing LIST, or the form type for top-level chunks
    uint32_t chunkId;    // id of the chunk
    // Receives a new copy of the whole chunk body (may be null). A later chunk with the same
    // parent type and id replaces (and frees) an earlier copy.
    std::unique_ptr<uint8_t[]>* dataOut = nullptr;
    uint32_t* countOut =
        nullptr;             // receives body size / recordSize, remainder ignored (may be null)
    uint32_t recordSize = 1; // size of one record for countOut
    int32_t* offsetOut = nullptr; // receives the body's byte offset in the file image (may be null)
    // The chunk may take over the file image's storage instead of a copy: after the walk its body
    // is moved to the front of the image and dataOut receives the image. Meant for the one chunk
    // that makes up most of the file (a SoundFont's sample data), so the image and a copy of it
    // never exist at once. Only the first such request in the list is served that way.
    bool mayTakeImage = false;
};

} // namespace sampler
