// Gives a compressed SoundFont's file image back to the system from its front while its streams
// are decoded, so that the image and the decoded samples do not both stay whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sampler {

class ImageRelease {
public:
    // readerStarts: where in the image each reader starts reading (its index is its id). Bytes
    // from the first start of a reader not yet done on are kept; a reader never marked done keeps
    // everything from its start on. A null image releases nothing.
    ImageRelease(uint8_t* image, size_t size, std::vector<size_t> readerStarts);

    // The reader will not read the image again. Safe to call from several threads.
    void done(size_t reader);

private:
    uint8_t* image_;
    size_t size_;
    std::vector<size_t> starts_;
    std::vector<size_t> byStart_; // reader ids, by start
    std::vector<bool> done_;
    size_t next_ = 0;     // first entry of byStart_ not done
    size_t released_ = 0; // bytes before this are given back
    std::mutex mutex_;
};

} // namespace sampler
