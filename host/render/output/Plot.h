// A picture of a stereo render, drawn with Cairo into a PNG while the render runs: the left and
// the right channel's waveform (the lowest and highest sample under each pixel column, stretches
// over full scale marked in red above the wave), and a spectrogram of their sum (Hann-windowed
// FFTs of 1024 samples, 0 Hz at the bottom, half the sample rate at the top, level in dB on the
// colour scale at the right). Time runs left to right in seconds, with ticks.
//
// Memory is bounded by the picture, not the song: the recorder keeps at most two summaries
// (extremes, a spectrum) per pixel column; when the song outgrows them, neighbouring summaries
// are merged and each covers twice the time.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plughost::render::output {

class PlotRecorder {
public:
    explicit PlotRecorder(int32_t sampleRate);

    // The next frames of the render, interleaved left, right.
    void add(std::span<const float> interleaved);
    // Draws everything added so far and writes the PNG to fd. False with one line in error.
    bool write(int fd, std::string& error) const;

    // Frames added so far, and how many frames one summary covers.
    int64_t frames() const { return frames_; }
    int64_t framesPerSummary() const { return span_; }
    size_t summaryCount() const { return summaries_.size(); }
    // The most summaries the recorder keeps: two per pixel column of the picture.
    static size_t maxSummaries();

private:
    struct Summary {
        float low[2] = {0.0f, 0.0f};
        float high[2] = {0.0f, 0.0f};
        bool clipped[2] = {false, false}; // a sample of the channel passed full scale
    };
    class Picture; // draws the PNG, one stage per part of the picture (Plot.cpp)
    void closeSummary();
    void mergePairs();

    int32_t sampleRate_;
    int64_t frames_ = 0;
    int64_t span_ = 32; // frames per summary; doubles as the song grows
    std::vector<Summary> summaries_;
    std::vector<float> spectra_; // one column of levels (dB) per summary
    Summary current_;
    int64_t inCurrent_ = 0;     // frames in the open summary
    std::vector<float> recent_; // the last FFT-size frames of the mono sum, as a ring
    size_t recentAt_ = 0;
    std::vector<std::complex<double>> bins_;
};

} // namespace plughost::render::output
