// The voice's lowpass filter: two poles, 12 dB per octave. Its resonance (the initialFilterQ
// generator, in dB) sets the gain at the cutoff as fluidsynth reads it: the filter's Q is
// 10^((dB - 3.01) / 20), so 0 dB is the flat Butterworth response (-3.01 dB at the cutoff), and
// the whole response is lowered by half the dB, as the generator's text asks (measured against
// fluidsynth: a held DC note 5.0 dB down at 10 dB, 10.0 dB down at 20 dB, unchanged at 0). The
// cutoff, in absolute cents, may move from sample to sample: the coefficients are computed again
// when it has moved by more than a cent, at most once per 32 samples. Its memory is the states of
// two integrators, in a form whose step never makes them grow, whatever the cutoff and resonance
// and however fast they change: the filter stays stable at every setting a SoundFont can give, and
// starts again from rest should its memory ever stop being finite (which only a non-finite input
// could cause). The two sides of a stereo pair run through it side by side, each with its own
// memory, and leave it through the pan's four factors.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace plughost::voice {

class LowpassFilter {
public:
    explicit LowpassFilter(double sampleRate) : sampleRate_(sampleRate) {}

    // A new note's resonance in dB (below 0: 0); the filter starts from rest.
    void setResonance(float db);
    // The memory cleared: the next sample starts from rest.
    void rest();

    // Factors from the two sides into the outputs.
    struct Pan {
        float leftToLeft = 1.0f;
        float rightToLeft = 0.0f;
        float leftToRight = 0.0f;
        float rightToRight = 1.0f;
    };
    // Where process reads and writes, and the pan.
    struct Stereo {
        const float* inLeft;
        const float* inRight;
        const float* cutoff; // cents, one per sample
        float* outLeft;
        float* outRight;
        Pan pan;
    };
    // Samples [from, to) of both sides through the filter.
    void process(const Stereo& io, int32_t from, int32_t to);
    // Both sides the same bits over [from, to), in the input and in the memory: a mono sample,
    // whose two sides the filter takes the same way.
    bool sidesAlike(const Stereo& io, int32_t from, int32_t to) const;
    // Two voices whose sides are alike (sidesAlike) filtered at once over the same samples: each
    // voice's results are the bits its own process call gives, in less time than the two calls
    // (one side computed for both, and the two voices' recurrences fill each other's waits).
    static void processTwoAlike(LowpassFilter& a, const Stereo& ioA, LowpassFilter& b,
                                const Stereo& ioB, int32_t from, int32_t to);
    // Four such voices at once (in AVX's registers where the processor has them).
    static void processFourAlike(LowpassFilter* const* filters, const Stereo* const* io,
                                 int32_t from, int32_t to);
    // How many times the memory had to start again from rest because it was no longer finite.
    int64_t resets() const { return resets_; }

    // One step: the state s = (s1, s2) becomes A s + B x; the output is the mean of s2 before and
    // after.
    struct Coefficients {
        double a11 = 0.0, a12 = 0.0, a21 = 0.0, a22 = 0.0;
        double b1 = 0.0, b2 = 0.0;
    };

private:
    void setCutoff(float cents);
    void followCutoff(float cents); // new coefficients when the cutoff moved by over a cent
    template <int N>
    static void processAlike(LowpassFilter* const* filters, const Stereo* const* io, int32_t from,
                             int32_t to);

    double sampleRate_;
    double q_ = 0.70710678; // the filter's Q
    double gain_ = 1.0;     // half the resonance's dB taken off
    // The coefficients for coefficientsCents_ (kUnset: none yet), and each side's two states.
    static constexpr float kUnset = -1e30f;
    float coefficientsCents_ = kUnset;
    Coefficients c_;
    std::array<double, 2> s1_{}, s2_{};
    int64_t resets_ = 0;
};

} // namespace plughost::voice
