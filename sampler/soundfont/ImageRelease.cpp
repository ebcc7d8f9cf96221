#include "sampler/soundfont/ImageRelease.h"

#include "sampler/soundfont/LargeBuffer.h"

#include <algorithm>
#include <numeric>

namespace sampler {

namespace {

// Pages are given back in runs of at least this many bytes: each run costs a system call.
constexpr size_t kReleaseStep = size_t(4) << 20;

} // namespace

ImageRelease::ImageRelease(uint8_t* image, size_t size, std::vector<size_t> readerStarts)
    : image_(image), size_(size), starts_(std::move(readerStarts)), byStart_(starts_.size()),
      done_(starts_.size(), false) {
    std::iota(byStart_.begin(), byStart_.end(), size_t(0));
    std::stable_sort(byStart_.begin(), byStart_.end(),
                     [this](size_t a, size_t b) { return starts_[a] < starts_[b]; });
}

void ImageRelease::done(size_t reader) {
    std::lock_guard lock(mutex_);
    done_[reader] = true;
    while (next_ < byStart_.size() && done_[byStart_[next_]]) {
        ++next_;
    }
    // What is left once every reader is done goes with the image itself.
    if (image_ == nullptr || next_ == byStart_.size()) {
        return;
    }
    const size_t keepFrom = std::min(starts_[byStart_[next_]], size_);
    if (keepFrom >= released_ + kReleaseStep) {
        releasePages(image_ + released_, keepFrom - released_);
        released_ = keepFrom;
    }
}

} // namespace sampler
