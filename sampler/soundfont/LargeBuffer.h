// Byte buffers for file images and chunk copies. Not zero-filled: the caller overwrites every
// byte before use. A SoundFont's sample data can run to hundreds of megabytes, and the first
// touch of each small page costs a page fault; buffers of that size are marked for huge pages
// where the system offers them, which makes filling them several times cheaper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sampler {

std::unique_ptr<uint8_t[]> allocateBuffer(size_t size);

// Hands the whole pages inside [data, data + size) of such a buffer back to the system while the
// buffer stays allocated, so that a file image read from front to back stops counting against
// memory as it is used up. The bytes must not be read again (where the system takes the pages
// back they read as zeros; elsewhere nothing happens). Freeing the buffer stays as usual.
void releasePages(uint8_t* data, size_t size);

} // namespace sampler
