#include "sampler/sound/RenderRoutines.h"

#include "sampler/sound/InterpolationKernels.h"
#include "sampler/sound/Tuning.h"

#include <algorithm>
#include <cstddef>

namespace sampler {

namespace {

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

using kernels::Cubic;
using kernels::Linear;
using kernels::Nearest;
using kernels::Sinc8;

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
// through them: one sample's increment does not depend on the last, so phaseIncrements works
// through a chunk four values at a time instead of waiting on the phase.
constexpr int32_t kIncrementChunk = 32;

// True when every sample the layer can still read, neighbours included, lies inside its data.
// Positions only grow until a loop wraps them back to the loop start, so once this holds it holds
// for the rest of the layer's life.
bool readsInsideData(const SampleLayer& layer) {
    const ptrdiff_t position = layer.readPos - layer.dataBegin;
    const ptrdiff_t loopStart = layer.loopStart - layer.dataBegin;
    const ptrdiff_t lowest = (layer.loopMode & 1) ? std::min(position, loopStart) : position;
    const ptrdiff_t highest = std::max(position, (layer.end - layer.dataBegin) - 1);
    const ptrdiff_t count = layer.dataCount;
    auto inside = [&](ptrdiff_t shift) {
        return lowest + shift >= kReachBefore && highest + shift + kReachAfter < count;
    };
    return inside(0) && (!layer.isStereo() || inside(layer.channelOffset));
}

template <class Interp, bool Modulated, bool Stereo, bool Add, bool Edge>
void renderLayer(SampleLayer& layer, const LayerTarget& target) {
    if constexpr (Edge) {
        // A layer that started near the data's edge usually leaves it within a few samples.
        if (readsInsideData(layer)) {
            layer.nearDataEdge = false;
            renderLayer<Interp, Modulated, Stereo, Add, false>(layer, target);
            return;
        }
    }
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

#if SAMPLER_FOUR_AT_ONCE
    // Four steps of a run at once, with the same arithmetic per lane as emit.
    auto emitFour = [&](int32_t i, const kernels::FourSteps& steps) {
        const __m128 primary = Interp::fourValues(steps, sinc);
        __m128 l, r;
        if constexpr (Stereo) {
            kernels::FourSteps second = steps;
            for (const int16_t*& at : second.at)
                at += channelOffset;
            l = Interp::fourValues(second, sinc);
            r = primary;
        } else {
            l = _mm_mul_ps(_mm_set1_ps(leftGain), primary);
            r = _mm_mul_ps(_mm_set1_ps(rightGain), primary);
        }
        if constexpr (Add) {
            l = _mm_add_ps(_mm_loadu_ps(left + i), l);
            _mm_storeu_ps(left + i, l);
            r = _mm_add_ps(_mm_loadu_ps(right + i), r);
            _mm_storeu_ps(right + i, r);
        } else {
            _mm_storeu_ps(left + i, l);
            _mm_storeu_ps(right + i, r);
        }
    };
#endif

    for (int32_t i = 0; i < count;) {
        if constexpr (!Modulated) {
            // The run of steps that cannot reach the limit needs no decision: its positions are
            // the start plus the carries of one 64-bit sum, exactly what the 32-bit phase gives
            // step by step.
            if (phase <= kFractionMask) {
                const int32_t run = stepsBelowLimit(limit - pos, phase, increment, count - i);
                uint64_t sum = phase;
                int32_t k = 0;
#if SAMPLER_FOUR_AT_ONCE
                if constexpr (!Edge) {
                    // The fractions' low 32 bits are those of the sum, so they step in 32-bit
                    // lanes.
                    const __m128i firstFour = _mm_setr_epi32(
                        static_cast<int32_t>(increment), static_cast<int32_t>(2 * increment),
                        static_cast<int32_t>(3 * increment), static_cast<int32_t>(4 * increment));
                    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(kFractionMask));
                    kernels::FourSteps steps;
                    for (; k + 4 <= run; k += 4) {
                        steps.fractions = _mm_and_si128(
                            _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(sum)), firstFour),
                            mask);
                        for (int j = 0; j < 4; ++j) {
                            sum += increment;
                            steps.at[j] = pos + (sum >> 24);
                            steps.fraction[j] = static_cast<uint32_t>(sum) & kFractionMask;
                        }
                        emitFour(i + k, steps);
                    }
                }
#endif
                for (; k < run; ++k) {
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
                phaseIncrements(pitch + i, chunkEnd - i, refPitch, scale, rateRatio, increments);
            }
#if SAMPLER_FOUR_AT_ONCE
            if constexpr (!Edge) {
                // Groups of four steps whose last position stays below the limit need no
                // decision either; as with a fixed pitch, one 64-bit sum carries the phase.
                if (phase <= kFractionMask) {
                    kernels::FourSteps steps;
                    while (i + 4 <= chunkEnd) {
                        const uint32_t* next =
                            increments + static_cast<uint32_t>(i) % kIncrementChunk;
                        uint64_t sums[4];
                        uint64_t sum = phase;
                        for (int j = 0; j < 4; ++j)
                            sums[j] = sum += next[j];
                        // Compared as a distance: no position is formed past the limit.
                        if (static_cast<ptrdiff_t>(sum >> 24) >= limit - pos)
                            break;
                        for (int j = 0; j < 4; ++j) {
                            steps.at[j] = pos + (sums[j] >> 24);
                            steps.fraction[j] = static_cast<uint32_t>(sums[j]) & kFractionMask;
                        }
                        steps.fractions = _mm_setr_epi32(static_cast<int32_t>(steps.fraction[0]),
                                                         static_cast<int32_t>(steps.fraction[1]),
                                                         static_cast<int32_t>(steps.fraction[2]),
                                                         static_cast<int32_t>(steps.fraction[3]));
                        emitFour(i, steps);
                        pos = steps.at[3];
                        phase = steps.fraction[3];
                        increment = next[3];
                        i += 4;
                    }
                    if (i == chunkEnd)
                        continue;
                }
            }
#endif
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
    // Rendering it again reads only zeros: every bound lies in the silent block too.
    layer.end = silent + 4;
    layer.limit = silent + 4;
    layer.increment = 0;
    layer.channelOffset = 0;
    // An ended layer reads only the silent block, which lies outside the sample data.
    layer.dataBegin = kSilence;
    layer.dataCount = sizeof kSilence / sizeof kSilence[0];
}

} // namespace sampler
