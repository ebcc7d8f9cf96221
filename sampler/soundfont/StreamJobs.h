// Decoding of many Ogg Vorbis streams at once, each into a place of its own, on a few threads
// that exist only while the streams decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sampler {

struct StreamJob {
    const uint8_t* bytes = nullptr; // the stream
    size_t size = 0;
    int16_t* out = nullptr; // where its samples go: room for maxSamples of them
    size_t maxSamples = 0;
    size_t decoded = 0; // set once decoded: how many samples were written
};

// One thread per core the system reports, at least one.
unsigned decodeThreadCount();

// Decodes every job on up to threads threads, the caller's among them, and returns once all are
// done. Each job's samples are what one VorbisStreamDecoder gives for its stream, whichever thread
// decodes it. After each job, finished(index) is called on the thread that decoded it.
void decodeStreamJobs(std::vector<StreamJob>& jobs, unsigned threads,
                      const std::function<void(size_t)>& finished);

} // namespace sampler
