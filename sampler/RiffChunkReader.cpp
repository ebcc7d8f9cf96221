/*
 * Reads a whole RIFF image into one buffer and walks its chunk tree, copying out the chunks that
 * registered requests name. openImage loads the bytes and enters the outer RIFF chunk, and
 * addRequest collects requests. walk then steps through the chunks, keeping LIST chunks on a fixed
 * descriptor stack so each leaf chunk is matched against the type of the list around it. descend
 * and ascend move a single position_ into and past chunks, clamped to the image, and walk drops
 * the image when it ends.
 */
#include "sampler/RiffChunkReader.h"

#include "sampler/LargeBuffer.h"

#include <algorithm>
#include <cstring>

namespace sampler {

namespace {
constexpr uint32_t kRiff = fourcc("RIFF");
constexpr uint32_t kList = fourcc("LIST");
constexpr uint64_t kHeaderSize = 8; // id + size
constexpr uint64_t kTypeSize = 4;   // form or list type at the start of a container's body
} // namespace

// A host size of zero or less gives an empty image, which enterFirstChunk then rejects because no
// 8-byte header fits in it.
int RiffChunkReader::openImage(mp::HostFile& file, uint32_t* formType) {
    int32_t size = 0;
    file.getSize(&size);
    dropImage();
    imageSize_ = size > 0 ? uint64_t(size) : 0;
    image_ = allocateBuffer(imageSize_);
    if (imageSize_ > 0) {
        file.read(image_.get(), size);
    }
    position_ = 0;
    open_ = true;
    return enterFirstChunk(formType);
}

int RiffChunkReader::openImage(const std::vector<uint8_t>& image, uint32_t* formType) {
    dropImage();
    imageSize_ = image.size();
    image_ = allocateBuffer(imageSize_);
    std::copy(image.begin(), image.end(), image_.get());
    position_ = 0;
    open_ = true;
    return enterFirstChunk(formType);
}

void RiffChunkReader::dropImage() {
    image_.reset();
    imageSize_ = 0;
    open_ = false;
}

int RiffChunkReader::enterFirstChunk(uint32_t* formType) {
    if (formType) {
        *formType = 0;
    }
    depth_ = 0;
    ChunkDescriptor whole;
    whole.size = uint32_t(std::min<uint64_t>(imageSize_, UINT32_MAX));
    ChunkDescriptor first;
    // Returns 1 unless the image opens with a RIFF chunk long enough to hold its form type; on
    // success stack_[0] becomes the root that walk matches top-level chunks under.
    if (!descend(whole, first) || first.id != kRiff || first.size < kTypeSize) {
        return 1;
    }
    stack_[0] = first;
    if (formType) {
        *formType = first.type;
    }
    return 0;
}

uint32_t RiffChunkReader::readU32(uint64_t offset) const {
    const uint8_t* p = image_.get() + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool RiffChunkReader::descend(const ChunkDescriptor& parent, ChunkDescriptor& chunk) {
    const uint64_t parentEnd = std::min<uint64_t>(endOf(parent), imageSize_);
    // A full 8-byte header must fit inside both the parent and the image; with the parent ending
    // at 100, a position of 94 fails because 94 + 8 = 102 > 100.
    if (position_ + kHeaderSize > parentEnd) {
        return false;
    }
    chunk = ChunkDescriptor{};
    chunk.id = readU32(position_);
    const uint32_t declared = readU32(position_ + 4);
    // The header check above keeps dataOffset at or below imageSize_, so the subtraction below
    // cannot wrap; a 1000-byte image with a header at 990 that declares 500 bytes gets size 1000 -
    // 998 = 2.
    chunk.dataOffset = position_ + kHeaderSize;
    // A chunk that claims more bytes than the image has is cut to the image.
    chunk.size = uint32_t(std::min<uint64_t>(declared, imageSize_ - chunk.dataOffset));
    position_ = chunk.dataOffset;
    chunk.isContainer = chunk.id == kRiff || chunk.id == kList;
    if (chunk.isContainer && chunk.size >= kTypeSize) {
        chunk.type = readU32(chunk.dataOffset);
        position_ += kTypeSize;
    }
    return true;
}

bool RiffChunkReader::ascend(const ChunkDescriptor& chunk) {
    // Odd-sized chunks are followed by a pad byte; a file that ends right after such a chunk
    // simply has no further chunks.
    const uint64_t end = endOf(chunk) + (chunk.size & 1u);
    position_ = std::min<uint64_t>(end, imageSize_);
    return true;
}

void RiffChunkReader::addRequest(ChunkRequest request) {
    requests_.push_back(std::move(request));
}

void RiffChunkReader::copyMatchingChunk(const ChunkDescriptor& chunk, uint32_t parentType) {
    // Requests are scanned newest first and the scan stops at the first match, so when two
    // requests name the same parent type and chunk id, only the later one is served.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->parentType != parentType || it->chunkId != chunk.id) {
            continue;
        }
        // countOut gets whole records: 380 bytes with recordSize 38 give 10, and a recordSize of 0
        // gives 0.
        if (it->countOut) {
            *it->countOut = it->recordSize ? chunk.size / it->recordSize : 0;
        }
        if (it->offsetOut) {
            *it->offsetOut = int32_t(chunk.dataOffset);
        }
        if (it->dataOut) {
            auto copy = allocateBuffer(chunk.size);
            if (chunk.size) {
                std::memcpy(copy.get(), image_.get() + chunk.dataOffset, chunk.size);
            }
            *it->dataOut = std::move(copy);
        }
        return;
    }
}

int RiffChunkReader::walk() {
    if (!open_) {
        return 0;
    }
    while (true) {
        ChunkDescriptor chunk;
        // When the current level has no further header, a nested list is left (at its end plus any
        // pad byte) and popped; at the root, the walk is over.
        if (!descend(stack_[depth_], chunk)) {
            if (depth_ == 0) {
                break;
            }
            ascend(stack_[depth_]);
            --depth_;
            continue;
        }
        if (chunk.id == kList) {
            if (depth_ + 1 < stackSize) {
                stack_[++depth_] = chunk;
                continue;
            }
            // Nested deeper than the descriptor stack: stepped over with everything inside.
            ascend(chunk);
            continue;
        }
        copyMatchingChunk(chunk, stack_[depth_].type);
        ascend(chunk);
    }
    dropImage();
    return 0;
}

void RiffChunkReader::clear() {
    dropImage();
    requests_.clear();
}

} // namespace sampler
