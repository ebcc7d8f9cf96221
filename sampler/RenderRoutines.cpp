#include "sampler/RenderRoutines.h"

#include "sampler/Tuning.h"

#include <algorithm>
#include <cstddef>

namespace sampler {

namespace {

// 16-bit samples come out at half scale: s * 2^-16.
constexpr float kSampleScale = 1.0f / 65536.0f;
constexpr float kLinearScale = 1.0f / 1099511627776.0f;  // 2^-40: 2^-24 fraction times 2^-16
constexpr float kFractionScale = 1.0f / 16777216.0f;     // 2^-24
constexpr float kSincBlendScale = 1.0f / 34359738368.0f; // 2^-35: 2^-19 blend times 2^-16
constexpr uint32_t kFractionMask = 0xFFFFFF;

// Zeros around the position ended layers read from: 3 before it, the sample itself, 4 after it,
// and a few more so that the loop end (4 after) lies inside the block too.
alignas(16) const int16_t kSilence[16] = {};
constexpr int kSilenceAt = 4;

// Reads the samples around a position that is known to have all its neighbours in the data.
struct DirectReader {
    const int16_t* p;
    float operator[](int k) const { return static_cast<float>(p[k]); }
};

// Reads the samples around a position near the data's edges; neighbours outside it read as 0.
struct EdgeReader {
    const int16_t* base;
    ptrdiff_t index;
    ptrdiff_t count;
    float operator[](int k) const {
        const ptrdiff_t i = index + k;
        return (i >= 0 && i < count) ? static_cast<float>(base[i]) : 0.0f;
    }
};

struct Nearest {
    template <class R> static float value(const R& s, uint32_t, const SincTable*) {
        return s[0] * kSampleScale;
    }
};

struct Linear {
    template <class R> static float value(const R& s, uint32_t f, const SincTable*) {
        const float a = static_cast<float>(0x1000000u - f) * s[0];
        const float b = static_cast<float>(f) * s[1];
        return (a + b) * kLinearScale;
    }
};

// The cubic a x^3 + (s[-1] - s[0] - a) x^2 + (s[1] - s[-1]) x + s[0] through s[0] and s[1].
struct Cubic {
    template <class R> static float value(const R& s, uint32_t f, const SincTable*) {
        const float x = static_cast<float>(f) * kFractionScale;
        const float sm1 = s[-1], s0 = s[0], s1 = s[1], s2 = s[2];
        const float a = s2 - s1 - sm1 + s0;
        const float x2 = x * x;
        return ((sm1 - s0 - a + a * x) * x2 + (s1 - sm1) * x + s0) * kSampleScale;
    }
};

// Eight taps from s[-3] to s[4], with the two neighbouring table phases blended linearly.
struct Sinc8 {
    template <class R> static float value(const R& s, uint32_t f, const SincTable* table) {
        const uint32_t r = f >> 19;
        const uint32_t w = f & 0x7FFFF;
        const float* t0 = table->rows[r];
        const float* t1 = table->rows[r + 1];
        float v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = s[k - 3];
        float a = t0[0] * v[0];
        float b = t1[0] * v[0];
        for (int k = 1; k < 8; ++k) {
            a += t0[k] * v[k];
            b += t1[k] * v[k];
        }
        return (static_cast<float>(0x80000u - w) * a + static_cast<float>(w) * b) * kSincBlendScale;
    }
};

template <bool Edge> struct ReaderFor;
template <> struct ReaderFor<false> {
    static DirectReader at(const int16_t* p, const SampleLayer&) { return {p}; }
};
template <> struct ReaderFor<true> {
    static EdgeReader at(const int16_t* p, const SampleLayer& layer) {
        return {layer.dataBegin, p - layer.dataBegin, static_cast<ptrdiff_t>(layer.dataCount)};
    }
};

inline bool loopsNow(uint8_t loopMode, bool gateHigh) {
    return loopMode == 1 || (loopMode == 3 && gateHigh);
}

// Fixed pitch: how many steps from (pos, phase) stay below the limit, at most maxSteps. Step j
// reads at pos + ((phase + j * increment) >> 24); the first one reaching the limit needs the loop
// or end decision. phase must be a fraction (at most 0xFFFFFF).
inline int32_t stepsBelowLimit(ptrdiff_t room, uint32_t phase, uint32_t increment,
                               int32_t maxSteps) {
    if (room <= 0)
        return 0;
    if (increment == 0)
        return maxSteps;
    const uint64_t ceiling = (static_cast<uint64_t>(room) << 24) - 1 - phase;
    const uint64_t steps = ceiling / increment;
    return steps < static_cast<uint64_t>(maxSteps) ? static_cast<int32_t>(steps) : maxSteps;
}

// The modulated loops compute the increments of this many samples at a time, ahead of stepping
// through them: one sample's increment does not depend on the last, so the power functions of a
// chunk overlap instead of waiting on the phase.
constexpr int32_t kIncrementChunk = 32;

void fillIncrements(const float* pitch, int32_t n, float refPitch, float scale, float rateRatio,
                    uint32_t* out) {
    for (int32_t k = 0; k < n; ++k)
        out[k] = static_cast<uint32_t>(phaseIncrement(pitch[k], refPitch, scale, rateRatio));
}

template <class Interp, bool Modulated, bool Stereo, bool Add, bool Edge>
void renderLayer(SampleLayer& layer, const LayerTarget& target) {
    // Everything the loop touches lives in locals: the outputs are floats too, so the compiler
    // could not otherwise keep the layer's fields in registers across the stores.
    const int16_t* pos = layer.readPos;
    const int16_t* limit = layer.limit;
    const int16_t* const loopStart = layer.loopStart;
    const int16_t* const loopEnd = layer.loopEnd;
    const int16_t* const end = layer.end;
    const ptrdiff_t loopLength = loopEnd - loopStart;
    const ptrdiff_t channelOffset = layer.channelOffset;
    const uint8_t loopMode = layer.loopMode;
    const bool gateHigh = target.gateHigh;
    uint32_t phase = layer.phase;
    uint32_t increment = static_cast<uint32_t>(layer.increment);
    const float refPitch = layer.refPitch, scale = layer.scale, rateRatio = layer.rateRatio;
    // Modulated: the increments of the next samples, computed ahead of the loop over them.
    uint32_t increments[kIncrementChunk];
    int32_t chunkEnd = 0;
    const float leftGain = layer.leftGain, rightGain = layer.rightGain;
    const SincTable* const sinc = target.sinc;
    const float* const pitch = target.pitch;
    float* const left = target.left;
    float* const right = target.right;
    const int32_t count = target.count;

    auto emit = [&](int32_t i, const int16_t* at, uint32_t fraction) {
        const float primary = Interp::value(ReaderFor<Edge>::at(at, layer), fraction, sinc);
        float l, r;
        if constexpr (Stereo) {
            l = Interp::value(ReaderFor<Edge>::at(at + channelOffset, layer), fraction, sinc);
            r = primary;
        } else {
            l = leftGain * primary;
            r = rightGain * primary;
        }
        if constexpr (Add) {
            left[i] += l;
            right[i] += r;
        } else {
            left[i] = l;
            right[i] = r;
        }
    };

    for (int32_t i = 0; i < count;) {
        if constexpr (!Modulated) {
            // The run of steps that cannot reach the limit needs no decision: its positions are
            // the start plus the carries of one 64-bit sum, exactly what the 32-bit phase gives
            // step by step.
            if (phase <= kFractionMask) {
                const int32_t run = stepsBelowLimit(limit - pos, phase, increment, count - i);
                uint64_t sum = phase;
                for (int32_t k = 0; k < run; ++k) {
                    sum += increment;
                    emit(i + k, pos + (sum >> 24), static_cast<uint32_t>(sum) & kFractionMask);
                }
                pos += sum >> 24;
                phase = static_cast<uint32_t>(sum) & kFractionMask;
                i += run;
                if (i == count)
                    break;
            }
        } else {
            if (i == chunkEnd) {
                chunkEnd = std::min(count, i + kIncrementChunk);
                fillIncrements(pitch + i, chunkEnd - i, refPitch, scale, rateRatio, increments);
            }
            increment = increments[static_cast<uint32_t>(i) % kIncrementChunk];
        }

        // One step with the loop or end decision.
        phase += increment;
        if (phase > kFractionMask) {
            // Distances instead of moved pointers, so that a position never points past the data
            // even for the moment before the loop or end decision.
            const ptrdiff_t step = phase >> 24;
            phase &= kFractionMask;
            if (step < limit - pos) {
                pos += step;
            } else if (loopsNow(loopMode, gateHigh)) {
                // Keep the overshoot past the loop end (remainder of truncating division).
                pos = loopStart + ((pos - loopEnd) + step) % loopLength;
            } else {
                limit = end;
                if (step >= end - pos) {
                    layer.phase = phase;
                    layer.limit = limit;
                    endLayer(layer);
                    if constexpr (!Add) {
                        for (int32_t j = i; j < count; ++j) {
                            left[j] = 0.0f;
                            right[j] = 0.0f;
                        }
                    }
                    return;
                }
                pos += step;
            }
        }
        emit(i, pos, phase);
        ++i;
    }

    layer.readPos = pos;
    layer.secondReadPos = pos + channelOffset;
    layer.phase = phase;
    layer.limit = limit;
    layer.increment = static_cast<int32_t>(increment);
}

template <class Interp, bool Modulated> LayerRenderFunction pick(bool stereo, bool add, bool edge) {
    // Index: stereo * 4 + add * 2 + edge.
    static constexpr LayerRenderFunction table[8] = {
        &renderLayer<Interp, Modulated, false, false, false>,
        &renderLayer<Interp, Modulated, false, false, true>,
        &renderLayer<Interp, Modulated, false, true, false>,
        &renderLayer<Interp, Modulated, false, true, true>,
        &renderLayer<Interp, Modulated, true, false, false>,
        &renderLayer<Interp, Modulated, true, false, true>,
        &renderLayer<Interp, Modulated, true, true, false>,
        &renderLayer<Interp, Modulated, true, true, true>,
    };
    return table[(stereo ? 4 : 0) + (add ? 2 : 0) + (edge ? 1 : 0)];
}

template <class Interp> LayerRenderFunction pick(bool modulated, bool stereo, bool add, bool edge) {
    return modulated ? pick<Interp, true>(stereo, add, edge)
                     : pick<Interp, false>(stereo, add, edge);
}

} // namespace

Interpolation interpolationFromPin(int32_t pinValue) {
    switch (pinValue) {
    case 0:
        return Interpolation::None;
    case 4:
        return Interpolation::Cubic;
    case 8:
        return Interpolation::Sinc8;
    default:
        return Interpolation::Linear;
    }
}

LayerRenderFunction layerRenderFunction(Interpolation kind, bool modulated, bool stereo, bool add,
                                        bool nearDataEdge) {
    switch (kind) {
    case Interpolation::None:
        return pick<Nearest>(modulated, stereo, add, nearDataEdge);
    case Interpolation::Cubic:
        return pick<Cubic>(modulated, stereo, add, nearDataEdge);
    case Interpolation::Sinc8:
        return pick<Sinc8>(modulated, stereo, add, nearDataEdge);
    case Interpolation::Linear:
        break;
    }
    return pick<Linear>(modulated, stereo, add, nearDataEdge);
}

const int16_t* silentBlock() {
    return kSilence + kSilenceAt;
}

void endLayer(SampleLayer& layer) {
    const int16_t* silent = silentBlock();
    layer.readPos = silent;
    layer.secondReadPos = silent;
    layer.loopStart = silent;
    layer.loopEnd = silent + 4;
    layer.increment = 0;
    layer.channelOffset = 0;
    // An ended layer reads only the silent block, which lies outside the sample data.
    layer.dataBegin = kSilence;
    layer.dataCount = sizeof kSilence / sizeof kSilence[0];
}

} // namespace sampler
