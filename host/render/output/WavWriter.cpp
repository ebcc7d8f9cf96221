#include "host/render/output/WavWriter.h"

#include <sndfile.h>

namespace plughost::patch {

namespace {
constexpr size_t kGather = 2 * 32768; // samples per write: 32768 stereo frames
}

WavWriter::~WavWriter() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
}

bool WavWriter::open(int fd, int32_t sampleRate, bool pcm16, std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        error = std::string("cannot write the WAV file: ") + sf_strerror(nullptr);
        return false;
    }
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    failed_ = false;
    pending_.clear();
    pending_.reserve(kGather);
    return true;
}

void WavWriter::write(std::span<const float> interleaved) {
    if (file_ == nullptr || failed_) {
        return;
    }
    if (pending_.size() + interleaved.size() > kGather) {
        flush();
    }
    if (interleaved.size() >= kGather) {
        const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
        failed_ = failed_ || sf_writef_float(file_, interleaved.data(), frames) != frames;
        return;
    }
    pending_.insert(pending_.end(), interleaved.begin(), interleaved.end());
}

void WavWriter::flush() {
    const auto frames = static_cast<sf_count_t>(pending_.size() / 2);
    if (frames > 0 && !failed_) {
        failed_ = sf_writef_float(file_, pending_.data(), frames) != frames;
    }
    pending_.clear();
}

bool WavWriter::close(std::string& error) {
    if (file_ == nullptr) {
        error = "cannot write the WAV file: not open";
        return false;
    }
    flush();
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) {
        error = "cannot write the WAV file (disk full?)";
        return false;
    }
    return true;
}

} // namespace plughost::patch
