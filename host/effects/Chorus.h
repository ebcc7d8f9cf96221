// The chorus of the render's send bus: copies of the bus, each read from a delay line at a
// slowly moving position, added together. Each voice's delay sweeps between kShortestDelayMs and
// that plus the depth with a triangle LFO at the rate; the voices' LFOs are spread evenly over the
// cycle, and each voice's right side runs a quarter cycle after its left, so the copies differ
// between the sides and the return is wide. Positions between samples are read linearly.
//
// Deterministic, sized at construction (processing allocates nothing); with no feedback it is
// stable for every setting, and once its input has been silent for longer than its longest delay
// its return is exactly zero.
#pragma once

#include "host/effects/DelayLine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plughost::effects {

struct ChorusSettings {
    int32_t voices = 3;   // 0..99 copies
    double depthMs = 8.0; // how far each copy's delay sweeps
    double rateHz = 0.3;  // how fast
    double level = 1.0;   // the return's gain (the copies' sum over their number, times this)
};

class Chorus {
public:
    static constexpr double kShortestDelayMs = 2.0;
    static constexpr double kMostDepthMs = 100.0;
    static constexpr double kMostRateHz = 20.0;
    static constexpr int32_t kMostVoices = 99;

    Chorus(const ChorusSettings& settings, double sampleRate);

    // Adds the return of n frames of the bus (left, right) to the interleaved stereo `out`.
    void addTo(const float* left, const float* right, float* out, size_t n);
    void clear();

    // Frames after the last input within which the return is exactly zero.
    size_t tailFrames() const { return tailFrames_; }

private:
    // Frames worked on at once: written into the lines first, then each voice reads the chunk
    // with its delay moving linearly from where its LFO stands at the chunk's start to where it
    // stands at its end (a triangle is linear but at its corners, which a chunk rounds off by
    // far less than a sample).
    static constexpr size_t kChunk = 128;

    void runChunk(const float* left, const float* right, float* out, size_t n);
    // One voice of one side over the chunk into sum: delays from `from` to `to` (samples).
    void addVoice(const DelayLine& line, float from, float to, float* sum, size_t n) const;

    std::vector<float> sumLeft_;  // kChunk
    std::vector<float> sumRight_; // kChunk
    DelayLine left_;
    DelayLine right_;
    std::vector<double> phases_; // each voice's LFO phase, 0..1 (its left side)
    double increment_;           // phase per sample
    float shortest_;             // samples
    float depth_;                // samples
    float gain_;
    size_t tailFrames_;
};

} // namespace plughost::effects
