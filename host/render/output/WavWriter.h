// Writes interleaved stereo samples as a WAV file, block by block: 32-bit float, or 16-bit PCM
// (clipped at full scale, through libsndfile). The header carries nothing that changes from run to
// run, so equal samples give equal files.
//
// Float files have the complete header that non-PCM formats call for: an 18-byte fmt chunk for
// IEEE float whose last field (the size of the extension) is 0, and a fact chunk with the frame
// count. libsndfile writes a 16-byte fmt chunk for float, which readers such as sox report as
// missing its extended part, and its extensible form (format 0xFFFE) draws the same report from
// sox; so the float header is written here, and the sizes are filled in by close.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace plughost::render::output {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Starts the file on an open descriptor (which stays the caller's). Unless the descriptor is
    // a regular file open for writing where it points (a pipe, a FIFO, a device, a file open for
    // appending), the file is streamed: its header
    // goes out first with the data size that stands for "unspecified, to the end of the stream"
    // (0x7FFFF000, as sox streams a WAV file), and nothing is written back.
    bool open(int fd, int32_t sampleRate, bool pcm16, std::string& error);
    // Appends frames (gathered into large writes); a failure is remembered and reported by
    // close.
    void write(std::span<const float> interleaved);
    // The size of a file of this many frames.
    static uint64_t fileBytes(uint64_t frames, bool pcm16);
    // The largest file whose sizes fit the header's 32-bit fields (the RIFF size counts all but
    // the first 8 bytes).
    static constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull + 8;
    // Finishes the header. False with one line in error when any write failed.
    bool close(std::string& error);

private:
    void flush();
    bool closeFloat(std::string& error);

    sf_private_tag* file_ = nullptr; // 16-bit files: libsndfile
    int fd_ = -1;                    // float files: written here
    bool streamed_ = false;          // the header cannot be written back
    int64_t start_ = 0;              // where the header starts in a float file
    uint64_t floatBytes_ = 0;        // sample bytes written to a float file
    std::vector<float> pending_;     // interleaved samples not yet written
    bool failed_ = false;
};

} // namespace plughost::render::output
