#include "host/render/output/WavWriter.h"

#include <sndfile.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plughost::render::output {

namespace {

constexpr size_t kGather = 2 * 32768; // samples per write: 32768 stereo frames
constexpr int kChannels = 2;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;

// Float: RIFF header, fmt chunk of 18 bytes, fact chunk, data chunk header.
constexpr size_t kFloatHeaderSize = 12 + (8 + 18) + (8 + 4) + 8;
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kFactFramesAt = 12 + 8 + 18 + 8;
constexpr size_t kDataSizeAt = kFactFramesAt + 4 + 4;
// 16-bit PCM, streamed (a file is libsndfile's): RIFF header, fmt chunk of 16 bytes, data chunk
// header.
constexpr size_t kPcmHeaderSize = 12 + (8 + 16) + 8;
constexpr size_t kPcmDataSizeAt = kPcmHeaderSize - 4;

// The data size a streamed file's header gives, as sox writes it when it cannot seek back, and
// reads as "unspecified: up to the end of the stream" without a warning; libsndfile and Python's
// wave module read such a file to its end as well. (0xFFFFFFFF draws sox's "premature EOF"
// warning; 0 reads as no samples.)
constexpr uint32_t kUnspecifiedDataSize = 0x7FFFF000;

void putU16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void putU32(uint8_t* at, uint32_t v) {
    putU16(at, v & 0xFFFF);
    putU16(at + 2, v >> 16);
}

// RIFF, WAVE and the fmt chunk of a stereo file at sampleRate; returns where the fmt chunk ends.
uint8_t* putRiffAndFormat(uint8_t* p, int32_t sampleRate, uint16_t format, uint16_t bits,
                          uint32_t fmtSize) {
    const uint32_t frameBytes = kChannels * bits / 8;
    std::memcpy(p, "RIFF", 4);
    std::memcpy(p + 8, "WAVE", 4);
    p += 12;
    std::memcpy(p, "fmt ", 4);
    putU32(p + 4, fmtSize);
    putU16(p + 8, format);
    putU16(p + 10, kChannels);
    putU32(p + 12, static_cast<uint32_t>(sampleRate));
    putU32(p + 16, static_cast<uint32_t>(sampleRate) * frameBytes); // bytes per second
    putU16(p + 20, frameBytes);                                     // bytes per frame
    putU16(p + 22, bits);                                           // bits per sample
    if (fmtSize == 18) {
        putU16(p + 24, 0); // no extension
    }
    return p + 8 + fmtSize;
}

std::array<uint8_t, kFloatHeaderSize> floatHeader(int32_t sampleRate) {
    std::array<uint8_t, kFloatHeaderSize> h{};
    uint8_t* p = putRiffAndFormat(h.data(), sampleRate, kFormatIeeeFloat, 32, 18);
    std::memcpy(p, "fact", 4);
    putU32(p + 4, 4);
    p += 8 + 4;
    std::memcpy(p, "data", 4);
    return h;
}

std::array<uint8_t, kPcmHeaderSize> streamedPcmHeader(int32_t sampleRate) {
    std::array<uint8_t, kPcmHeaderSize> h{};
    uint8_t* p = putRiffAndFormat(h.data(), sampleRate, kFormatPcm, 16, 16);
    std::memcpy(p, "data", 4);
    putU32(h.data() + kRiffSizeAt, kPcmHeaderSize - 8 + kUnspecifiedDataSize);
    putU32(h.data() + kPcmDataSizeAt, kUnspecifiedDataSize);
    return h;
}

bool writeAll(int fd, const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// A file whose header can be written back: a regular file, not opened for appending (where every
// write goes to the end). A device is streamed, even one that seeks.
bool seekable(int fd) {
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0 &&
           flags >= 0 && (flags & O_APPEND) == 0;
}

} // namespace

uint64_t WavWriter::fileBytes(uint64_t frames, bool pcm16) {
    // libsndfile's 16-bit header (with no PEAK chunk) is the streamed one's size.
    return pcm16 ? kPcmHeaderSize + frames * kChannels * 2
                 : kFloatHeaderSize + frames * kChannels * sizeof(float);
}

WavWriter::~WavWriter() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
}

bool WavWriter::open(int fd, int32_t sampleRate, bool pcm16, std::string& error) {
    failed_ = false;
    pending_.clear();
    pending_.reserve(kGather);
    streamed_ = !seekable(fd);
    if (!pcm16) {
        floatBytes_ = 0;
        auto header = floatHeader(sampleRate);
        if (streamed_) {
            putU32(header.data() + kRiffSizeAt, kFloatHeaderSize - 8 + kUnspecifiedDataSize);
            putU32(header.data() + kFactFramesAt, kUnspecifiedDataSize / (kChannels * 4));
            putU32(header.data() + kDataSizeAt, kUnspecifiedDataSize);
        } else {
            start_ = ::lseek(fd, 0, SEEK_CUR);
        }
        if (!writeAll(fd, header.data(), header.size())) {
            error = std::string("cannot write the WAV file: ") + std::strerror(errno);
            return false;
        }
        fd_ = fd;
        return true;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (streamed_) {
        // libsndfile writes no WAV file where it cannot seek back to its header; it writes raw
        // samples (the same little-endian 16-bit values) after a header written here.
        const auto header = streamedPcmHeader(sampleRate);
        if (!writeAll(fd, header.data(), header.size())) {
            error = std::string("cannot write the WAV file: ") + std::strerror(errno);
            return false;
        }
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    }
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        error = std::string("cannot write the WAV file: ") + sf_strerror(nullptr);
        return false;
    }
    // libsndfile's PEAK chunk holds a time stamp: left out, so that equal samples give equal files.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

void WavWriter::write(std::span<const float> interleaved) {
    if ((file_ == nullptr && fd_ < 0) || failed_) {
        return;
    }
    if (pending_.size() + interleaved.size() > kGather) {
        flush();
    }
    pending_.insert(pending_.end(), interleaved.begin(), interleaved.end());
    if (pending_.size() >= kGather) {
        flush();
    }
}

void WavWriter::flush() {
    const size_t samples = pending_.size() - pending_.size() % kChannels;
    if (samples > 0 && !failed_) {
        if (file_ != nullptr) {
            const auto frames = static_cast<sf_count_t>(samples / kChannels);
            failed_ = sf_writef_float(file_, pending_.data(), frames) != frames;
        } else {
            // Little-endian IEEE floats, as every platform we build for holds them.
            failed_ = !writeAll(fd_, pending_.data(), samples * sizeof(float));
            floatBytes_ += samples * sizeof(float);
        }
    }
    pending_.clear();
}

bool WavWriter::closeFloat(std::string& error) {
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (streamed_) {
        // The header went out first with the unspecified size; the stream's end ends the data.
        if (failed_) {
            error = "cannot write the WAV file: the stream was closed or the disk is full";
            return false;
        }
        return true;
    }
    // The RIFF size field counts everything after it and must fit 32 bits.
    const uint64_t riffSize = kFloatHeaderSize - 8 + floatBytes_;
    if (riffSize + 8 > kMaxFileBytes) {
        error = "cannot write the WAV file: over 4 GB of samples, more than a WAV file can hold";
        return false;
    }
    uint8_t field[4];
    auto patch = [&](size_t at, uint64_t value) {
        putU32(field, static_cast<uint32_t>(value));
        return ::pwrite(fd, field, 4, start_ + static_cast<off_t>(at)) == 4;
    };
    const bool patched = patch(kRiffSizeAt, riffSize) &&
                         patch(kFactFramesAt, floatBytes_ / (kChannels * sizeof(float))) &&
                         patch(kDataSizeAt, floatBytes_);
    if (failed_ || !patched) {
        error = "cannot write the WAV file (disk full?)";
        return false;
    }
    return true;
}

bool WavWriter::close(std::string& error) {
    if (fd_ >= 0) {
        return closeFloat(error);
    }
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

} // namespace plughost::render::output
