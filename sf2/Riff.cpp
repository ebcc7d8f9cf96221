#include "sf2/Riff.h"

#include <algorithm>
#include <cstring>

namespace sf2 {

namespace {
constexpr uint32_t kRiff = fourcc("RIFF");
constexpr uint32_t kList = fourcc("LIST");
constexpr uint64_t kHeaderSize = 8; // id + size
constexpr uint64_t kTypeSize = 4;   // form or list type at the start of a container's body
} // namespace

bool MemorySource::read(uint64_t offset, size_t n, uint8_t* out) {
    if (offset > size_ || n > size_ - offset) {
        return false;
    }
    if (n > 0) {
        std::memcpy(out, data_ + offset, n);
    }
    return true;
}

bool RiffWalker::open(ByteSource& source, Chunk& form) {
    source_ = &source;
    sourceSize_ = source.size();
    position_ = 0;
    depth_ = 0;
    open_ = false;
    form = Chunk{};
    Chunk whole;
    whole.size = uint32_t(std::min<uint64_t>(sourceSize_, UINT32_MAX));
    Chunk first;
    if (!descend(whole, first) || first.id != kRiff || first.size < kTypeSize) {
        return false;
    }
    stack_[0] = first;
    form = first;
    open_ = true;
    return true;
}

bool RiffWalker::readU32At(uint64_t offset, uint32_t& value) const {
    uint8_t bytes[4];
    if (!source_->read(offset, 4, bytes)) {
        return false;
    }
    value = readU32(bytes);
    return true;
}

bool RiffWalker::descend(const Chunk& parent, Chunk& chunk) {
    const uint64_t parentEnd = std::min<uint64_t>(parent.end(), sourceSize_);
    if (position_ + kHeaderSize > parentEnd) {
        return false;
    }
    uint8_t header[kHeaderSize];
    if (!source_->read(position_, kHeaderSize, header)) {
        return false;
    }
    chunk = Chunk{};
    chunk.id = readU32(header);
    const uint32_t declared = readU32(header + 4);
    chunk.dataOffset = position_ + kHeaderSize;
    // A chunk that claims more bytes than the source has is cut to the source.
    chunk.size = uint32_t(std::min<uint64_t>(declared, sourceSize_ - chunk.dataOffset));
    position_ = chunk.dataOffset;
    chunk.isContainer = chunk.id == kRiff || chunk.id == kList;
    if (chunk.isContainer && chunk.size >= kTypeSize) {
        readU32At(chunk.dataOffset, chunk.type);
        position_ += kTypeSize;
    }
    return true;
}

bool RiffWalker::startsChunk(uint64_t offset, const Chunk& parent) const {
    const uint64_t parentEnd = std::min<uint64_t>(parent.end(), sourceSize_);
    if (offset + kHeaderSize > parentEnd) {
        return false;
    }
    uint8_t header[kHeaderSize];
    if (!source_->read(offset, kHeaderSize, header)) {
        return false;
    }
    for (uint64_t i = 0; i < 4; ++i) {
        const uint8_t c = header[i];
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return readU32(header + 4) <= parentEnd - offset - kHeaderSize;
}

void RiffWalker::ascendList(const Chunk& list, const Chunk& parent) {
    ascend(list);
    // Some writers leave out the pad byte after an odd-sized LIST (compressed SoundFonts do so
    // after their sample list). The unpadded end is taken only when a chunk starts there and none
    // starts after the pad byte, so a well-formed file walks exactly as it always did.
    const uint64_t unpadded = list.end();
    if ((list.size & 1u) && !startsChunk(position_, parent) && startsChunk(unpadded, parent)) {
        position_ = unpadded;
    }
}

void RiffWalker::ascend(const Chunk& chunk) {
    // Odd-sized chunks are followed by a pad byte; a file that ends right after such a chunk
    // simply has no further chunks.
    const uint64_t end = chunk.end() + (chunk.size & 1u);
    position_ = std::min<uint64_t>(end, sourceSize_);
}

bool RiffWalker::next(Chunk& chunk) {
    while (open_) {
        if (!descend(stack_[depth_], chunk)) {
            if (depth_ == 0) {
                open_ = false;
                break;
            }
            ascendList(stack_[depth_], stack_[depth_ - 1]);
            --depth_;
            continue;
        }
        if (chunk.id == kList) {
            if (depth_ + 1 < stackSize) {
                stack_[++depth_] = chunk;
                continue;
            }
            // Nested deeper than the descriptor stack: stepped over with everything inside.
            ascendList(chunk, stack_[depth_]);
            continue;
        }
        ascend(chunk);
        return true;
    }
    return false;
}

} // namespace sf2
