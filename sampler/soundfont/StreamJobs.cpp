#include "sampler/soundfont/StreamJobs.h"

#include "sampler/soundfont/VorbisStream.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace sampler {

unsigned decodeThreadCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void decodeStreamJobs(std::vector<StreamJob>& jobs, unsigned threads,
                      const std::function<void(size_t)>& finished) {
    std::atomic<size_t> next{0};
    // Jobs are taken in their order, so the image is read from front to back as a whole.
    auto work = [&] {
        VorbisStreamDecoder decoder; // each thread its own workspace
        for (size_t i = next++; i < jobs.size(); i = next++) {
            StreamJob& job = jobs[i];
            job.decoded = decoder.decodeInto(job.bytes, job.size, job.out, job.maxSamples);
            finished(i);
        }
    };
    const size_t workers = std::min<size_t>(std::max(threads, 1u), jobs.size());
    const size_t helpers = workers > 0 ? workers - 1 : 0;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those started and the caller's do the rest
        }
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

} // namespace sampler
