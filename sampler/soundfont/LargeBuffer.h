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

} // namespace sampler
