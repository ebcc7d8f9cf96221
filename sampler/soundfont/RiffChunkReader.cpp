#include "sampler/soundfont/RiffChunkReader.h"

#include "sampler/soundfont/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sampler {

namespace {
constexpr uint32_t kRiff = fourcc("RIFF");
constexpr uint32_t kList = fourcc("LIST");
constexpr uint64_t kHeaderSize = 8; // id + size
constexpr uint64_t kTypeSize = 4;   // form or list type at the start of a container's body
} // namespace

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
    taken_ = false;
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
    if (position_ + kHeaderSize > parentEnd) {
        return false;
    }
    chunk = ChunkDescriptor{};
    chunk.id = readU32(position_);
    const uint32_t declared = readU32(position_ + 4);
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

bool RiffChunkReader::startsChunk(uint64_t offset, const ChunkDescriptor& parent) const {
    const uint64_t parentEnd = std::min<uint64_t>(endOf(parent), imageSize_);
    if (offset + kHeaderSize > parentEnd) {
        return false;
    }
    for (uint64_t i = 0; i < 4; ++i) {
        const uint8_t c = image_[offset + i];
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return readU32(offset + 4) <= parentEnd - offset - kHeaderSize;
}

void RiffChunkReader::ascendList(const ChunkDescriptor& list, const ChunkDescriptor& parent) {
    ascend(list);
    // Some writers leave out the pad byte after an odd-sized LIST (compressed SoundFonts do so
    // after their sample list). The unpadded end is taken only when a chunk starts there and none
    // starts after the pad byte, so a well-formed file walks exactly as it always did.
    const uint64_t unpadded = endOf(list);
    if ((list.size & 1u) && !startsChunk(position_, parent) && startsChunk(unpadded, parent)) {
        position_ = unpadded;
    }
}

bool RiffChunkReader::ascend(const ChunkDescriptor& chunk) {
    // Odd-sized chunks are followed by a pad byte; a file that ends right after such a chunk
    // simply has no further chunks.
    const uint64_t end = endOf(chunk) + (chunk.size & 1u);
    position_ = std::min<uint64_t>(end, imageSize_);
    return true;
}

void RiffChunkReader::addRequest(ChunkRequest request) {
    if (request.mayTakeImage && imageTaker_ < 0) {
        imageTaker_ = int(requests_.size());
    }
    requests_.push_back(std::move(request));
}

void RiffChunkReader::copyMatchingChunk(const ChunkDescriptor& chunk, uint32_t parentType) {
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->parentType != parentType || it->chunkId != chunk.id) {
            continue;
        }
        if (it->countOut) {
            *it->countOut = it->recordSize ? chunk.size / it->recordSize : 0;
        }
        if (it->offsetOut) {
            *it->offsetOut = int32_t(chunk.dataOffset);
        }
        const bool takesImage = std::distance(it, requests_.rend()) - 1 == imageTaker_;
        if (it->dataOut && takesImage) {
            // Moved into place after the walk; a later chunk of the same id replaces this one.
            takenOffset_ = chunk.dataOffset;
            takenSize_ = chunk.size;
            taken_ = true;
        } else if (it->dataOut) {
            auto copy = allocateBuffer(chunk.size);
            if (chunk.size) {
                std::memcpy(copy.get(), image_.get() + chunk.dataOffset, chunk.size);
            }
            *it->dataOut = std::move(copy);
        }
        return;
    }
}

void RiffChunkReader::handOverImage() {
    if (!taken_) {
        return;
    }
    // The walk has read everything it needs, so the front of the image is free to take the body.
    uint8_t* image = image_.get();
    if (takenSize_ && takenOffset_) {
        std::memmove(image, image + takenOffset_, takenSize_);
    }
    *requests_[size_t(imageTaker_)].dataOut = std::move(image_);
    taken_ = false;
}

int RiffChunkReader::walk() {
    if (!open_) {
        return 0;
    }
    while (true) {
        ChunkDescriptor chunk;
        if (!descend(stack_[depth_], chunk)) {
            if (depth_ == 0) {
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
        copyMatchingChunk(chunk, stack_[depth_].type);
        ascend(chunk);
    }
    handOverImage();
    dropImage();
    return 0;
}

void RiffChunkReader::clear() {
    dropImage();
    requests_.clear();
    imageTaker_ = -1;
}

} // namespace sampler
