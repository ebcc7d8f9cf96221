// Writes interleaved stereo samples as a WAV file with libsndfile, block by block: 32-bit float,
// or 16-bit PCM (clipped at full scale). The header carries nothing that changes from run to run
// (libsndfile's PEAK chunk, which holds a time stamp, is left out), so equal samples give equal
// files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace plughost::patch {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Starts the file on an open descriptor (which stays the caller's).
    bool open(int fd, int32_t sampleRate, bool pcm16, std::string& error);
    // Appends frames (gathered into large writes); a failure is remembered and reported by
    // close.
    void write(std::span<const float> interleaved);
    // Finishes the header. False with one line in error when any write failed.
    bool close(std::string& error);

private:
    void flush();

    sf_private_tag* file_ = nullptr;
    std::vector<float> pending_; // interleaved samples not yet handed to libsndfile
    bool failed_ = false;
};

} // namespace plughost::patch
