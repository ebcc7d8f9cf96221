/*
 * Reads the whole file into one image, lets the walker report each chunk and serves the requests
 * from it: a matching chunk gets its own copy, except for the first request added with
 * mayTakeImage, which receives the image itself after the walk with its chunk body moved to the
 * front. Requests must be added before walk; walk drops the image whatever it matched, and clear
 * empties the request list.
 */
#include "sampler/soundfont/RiffChunkReader.h"

#include "sampler/soundfont/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sampler {

int RiffChunkReader::openImage(mp::HostFile& file, uint32_t* formType) {
    int32_t size = 0;
    file.getSize(&size);
    dropImage();
    // A size that is not positive gives an empty image and no read.
    imageSize_ = size > 0 ? uint64_t(size) : 0;
    image_ = allocateBuffer(imageSize_);
    if (imageSize_ > 0) {
        file.read(image_.get(), size);
    }
    open_ = true;
    return enterFirstChunk(formType);
}

int RiffChunkReader::openImage(const std::vector<uint8_t>& image, uint32_t* formType) {
    dropImage();
    imageSize_ = image.size();
    image_ = allocateBuffer(imageSize_);
    std::copy(image.begin(), image.end(), image_.get());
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
    // The source views image_ directly, so the image must stay in place until the walk ends.
    source_ = sf2::MemorySource(image_.get(), imageSize_);
    sf2::Chunk form;
    const bool riff = walker_.open(source_, form);
    if (formType) {
        *formType = form.type;
    }
    return riff ? 0 : 1;
}

void RiffChunkReader::addRequest(ChunkRequest request) {
    // Only the first request that may take the image is recorded; any later one gets a copy.
    if (request.mayTakeImage && imageTaker_ < 0) {
        imageTaker_ = int(requests_.size());
    }
    requests_.push_back(std::move(request));
}

void RiffChunkReader::copyMatchingChunk(const sf2::Chunk& chunk, uint32_t parentType) {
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
        // Turns the reverse iterator into the request's index: with 3 requests, rbegin is at
        // distance 3, so index 2.
        const bool takesImage = std::distance(it, requests_.rend()) - 1 == imageTaker_;
        if (it->dataOut && takesImage) {
            // Moved into place after the walk; a later chunk of the same id replaces this one.
            takenOffset_ = chunk.dataOffset;
            takenSize_ = chunk.size;
            taken_ = true;
        } else if (it->dataOut) {
            // The copy is made now because the image is handed over or dropped once the walk ends.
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
        // memmove because body and front overlap when the offset is smaller than the size; an
        // offset of 0 means the body is already at the front.
        std::memmove(image, image + takenOffset_, takenSize_);
    }
    *requests_[size_t(imageTaker_)].dataOut = std::move(image_);
    taken_ = false;
}

int RiffChunkReader::walk() {
    if (!open_) {
        return 0;
    }
    walker_.walk([this](const sf2::Chunk& chunk, uint32_t parentType) {
        copyMatchingChunk(chunk, parentType);
    });
    // The hand-over must follow the walk: moving the body earlier would overwrite bytes the walker
    // and later copies still read.
    handOverImage();
    // After a hand-over image_ is already empty; this still resets the size and the open flag.
    dropImage();
    return 0;
}

void RiffChunkReader::clear() {
    dropImage();
    requests_.clear();
    imageTaker_ = -1;
}

} // namespace sampler
