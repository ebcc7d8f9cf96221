// The reverb of the render's send bus: a feedback delay network. The bus's two sides, summed,
// pass a short chain of allpasses that smear the attack (the pre-diffusion) and enter eight delay
// lines; each line's output goes through a one-pole lowpass (the damping) and back into every
// line through a Householder matrix (each line gets its own output less a quarter of the lines'
// sum: energy-preserving, every line reaching every other), scaled so that each line loses 60 dB
// in the decay time the room size gives. The lines' lengths are distinct primes, so their echoes
// never line up, and grow with the room. Two orthogonal sign patterns over the lines give the
// left and right returns; the width mixes them.
//
// Deterministic (the same input gives the same bits), sized at construction (processing
// allocates nothing), stable for every setting in range (each line's loop gain is below 1 and
// the matrix preserves energy), and the states that decay are flushed to zero below 1e-25, so no
// denormal number ever slows it.
#pragma once

#include "host/effects/DelayLine.h"

#include <array>
#include <cstddef>
#include <vector>

namespace plughost::effects {

struct ReverbSettings {
    double room = 0.2;  // 0..1: the lines' lengths and the decay time
    double damp = 0.0;  // 0..1: how much faster the highs decay
    double width = 0.5; // 0..1: 0 the same return on both sides, 1 the two taps apart
    double level = 1.0; // 0..1: the return's gain
};

class Reverb {
public:
    static constexpr size_t kLines = 8;

    Reverb(const ReverbSettings& settings, double sampleRate);

    // Adds the return of n frames of the bus (left, right) to the interleaved stereo `out`.
    void addTo(const float* left, const float* right, float* out, size_t n);
    // Back to silence.
    void clear();

    // The time to fall by 60 dB, in seconds, as the room size sets it.
    double decaySeconds() const { return decaySeconds_; }
    // Frames after the last input within which the return falls below -120 dB of it.
    size_t tailFrames() const { return tailFrames_; }
    // The lines' lengths, in samples.
    const std::array<size_t, kLines>& lengths() const { return lengths_; }

private:
    struct Allpass {
        DelayLine line;
        size_t delay;
        float gain;
    };
    // Samples worked on at once: each stage runs over a chunk before the next, in loops over
    // contiguous samples, which needs a chunk no longer than the shortest delay (every sample a
    // stage reads was written before the chunk).
    static constexpr size_t kChunk = 128;
    using Chunk = std::array<float, kChunk>;

    void diffuse(float* x, size_t n);
    void runChunk(const float* left, const float* right, float* out, size_t n);

    std::vector<Allpass> diffusers_;
    std::array<DelayLine, kLines> lines_;
    std::array<size_t, kLines> lengths_{};
    std::array<float, kLines> feedback_{}; // each line's gain per pass
    std::array<float, kLines> lowpass_{};  // each line's damping state
    size_t chunk_ = 1;                     // kChunk, or less where a delay is shorter
    Chunk input_{};                        // the chunk's diffused input
    Chunk delayed_{};
    Chunk spread_{};
    Chunk tapLeft_{};
    Chunk tapRight_{};
    std::array<Chunk, kLines> outputs_{}; // each line's output through its damping
    float dampCoefficient_;
    float inputGain_;
    float direct_; // the return's gain on its own side
    float cross_;  // and on the other
    double decaySeconds_;
    size_t tailFrames_;
};

} // namespace plughost::effects
