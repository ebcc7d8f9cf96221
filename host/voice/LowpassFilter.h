// The voice's lowpass filter: two poles, 12 dB per octave, resonance as the gain at the cutoff
// above the gain at DC. The cutoff, in absolute cents, may move from sample to sample: the
// coefficients are computed again when it has moved by more than a cent, at most once per 32
// samples. The two sides of a stereo pair run through it side by side, each with its own memory,
// and leave it multiplied by a pan factor each.
#pragma once

#include <array>
#include <cstdint>

namespace plughost::voice {

class LowpassFilter {
public:
    explicit LowpassFilter(double sampleRate) : sampleRate_(sampleRate) {}

    // A new note's resonance in dB (0 and below: none); the filter starts from rest.
    void setResonance(float db);
    // The memory cleared: the next sample starts from rest.
    void rest();

    // Where process reads and writes, and the pan factors.
    struct Stereo {
        const float* inLeft;
        const float* inRight;
        const float* cutoff; // cents, one per sample
        float* outLeft;
        float* outRight;
        float panLeft;
        float panRight;
    };
    // Samples [from, to) of both sides through the filter.
    void process(const Stereo& io, int32_t from, int32_t to);

private:
    void setCutoff(float cents);

    double sampleRate_;
    double resonance_ = 1.0; // the gain at the cutoff, as a factor
    // Biquad coefficients (normalised: a0 = 1) for coefficientsCents_, and each side's last inputs
    // and outputs.
    float coefficientsCents_ = -1.0f;
    float b0_ = 1.0f, b1_ = 0.0f, b2_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f;
    std::array<float, 2> x1_{}, x2_{}, y1_{}, y2_{};
};

} // namespace plughost::voice
