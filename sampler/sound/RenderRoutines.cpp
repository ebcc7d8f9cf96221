#include "sampler/sound/RenderRoutines.h"

#include "sampler/sound/CpuFeatures.h"
#include "sampler/sound/EightWideRuns.h"
#include "sampler/sound/InterpolationKernels.h"
#include "sampler/sound/Tuning.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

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

// One layer over one sub-block, in three stages that the driver below strings together: a run at
// a fixed pitch, a run at a modulated pitch, and the single step that may cross the loop or end
// limit. Everything the stages touch lives in the run's own fields, which become registers once
// the stages are inlined into the driver: the outputs are floats too, so the compiler could not
// otherwise keep the layer's fields in registers across the stores.
// The index of each kernel in eightWideRoutines.
template <class Interp> constexpr int kernelIndex = 0;
template <> constexpr int kernelIndex<Linear> = 1;
template <> constexpr int kernelIndex<Cubic> = 2;
template <> constexpr int kernelIndex<Sinc8> = 3;

template <class Interp, bool Stereo, bool Add, bool Edge, RenderCode Code> class LayerRun {
    static constexpr bool kFourWide = !Edge && Code != RenderCode::OneAtATime;
    // Nearest reads one sample per output: eight at a time measured slower than four (the
    // stretch's hand-over costs more than the lanes save), so it stays with four.
    static constexpr bool kEightWide =
        !Edge && Code == RenderCode::EightWide && !std::is_same_v<Interp, Nearest>;

public:
    LayerRun(SampleLayer& layer, const LayerTarget& target)
        : layer_(layer), pos_(layer.readPos), limit_(layer.limit), loopStart_(layer.loopStart),
          loopEnd_(layer.loopEnd), end_(layer.end), loopLength_(layer.loopEnd - layer.loopStart),
          channelOffset_(layer.channelOffset), loopMode_(layer.loopMode),
          gateHigh_(target.gateHigh), phase_(layer.phase),
          increment_(static_cast<uint32_t>(layer.increment)), leftGain_(layer.leftGain),
          rightGain_(layer.rightGain), sinc_(target.sinc), left_(target.left), right_(target.right),
          count_(target.count) {}

    int32_t count() const { return count_; }

    // Fixed pitch: the run of steps from output i on that cannot reach the limit needs no
    // decision: its positions are the start plus the carries of one 64-bit sum, exactly what the
    // 32-bit phase gives step by step. Returns the first output after the run.
    [[gnu::always_inline]] int32_t fixedPitchRun(int32_t i) {
        if (phase_ > kFractionMask)
            return i;
        const int32_t run = stepsBelowLimit(limit_ - pos_, phase_, increment_, count_ - i);
        uint64_t sum = phase_;
        int32_t k = 0;
#if SAMPLER_EIGHT_AT_ONCE
        if constexpr (kEightWide) {
            if (run >= 8) {
                EightWideRun wide = eightWideRun();
                wide.sum = sum;
                k = eightWide().fixed(wide, i, run);
                sum = wide.sum;
            }
        }
#endif
#if SAMPLER_FOUR_AT_ONCE
        if constexpr (kFourWide) {
            // The fractions' low 32 bits are those of the sum, so they step in 32-bit lanes.
            const __m128i firstFour = _mm_setr_epi32(
                static_cast<int32_t>(increment_), static_cast<int32_t>(2 * increment_),
                static_cast<int32_t>(3 * increment_), static_cast<int32_t>(4 * increment_));
            const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(kFractionMask));
            kernels::FourSteps steps;
            for (; k + 4 <= run; k += 4) {
                steps.fractions = _mm_and_si128(
                    _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(sum)), firstFour), mask);
                for (int j = 0; j < 4; ++j) {
                    sum += increment_;
                    steps.at[j] = pos_ + (sum >> 24);
                    steps.fraction[j] = static_cast<uint32_t>(sum) & kFractionMask;
                }
                emitFour(i + k, steps);
            }
        }
#endif
        for (; k < run; ++k) {
            sum += increment_;
            emit(i + k, pos_ + (sum >> 24), static_cast<uint32_t>(sum) & kFractionMask);
        }
        pos_ += sum >> 24;
        phase_ = static_cast<uint32_t>(sum) & kFractionMask;
        return i + run;
    }

    // Modulated pitch: groups of four steps from output i on, up to chunkEnd, whose last position
    // stays below the limit need no decision either; as with a fixed pitch, one 64-bit sum carries
    // the phase. increments holds the chunk's increments, output i's at i % kIncrementChunk.
    // Returns the first output after the groups.
    [[gnu::always_inline]] int32_t modulatedRun(int32_t i, int32_t chunkEnd,
                                                const uint32_t* increments) {
#if SAMPLER_FOUR_AT_ONCE
        if constexpr (kFourWide) {
            if (phase_ > kFractionMask)
                return i;
#if SAMPLER_EIGHT_AT_ONCE
            if constexpr (kEightWide) {
                if (i + 8 <= chunkEnd) {
                    EightWideRun wide = eightWideRun();
                    wide.sum = phase_;
                    const int32_t after = eightWide().modulated(
                        wide, i, chunkEnd, increments + static_cast<uint32_t>(i) % kIncrementChunk);
                    if (after != i) {
                        pos_ = wide.pos;
                        phase_ = static_cast<uint32_t>(wide.sum);
                        increment_ = wide.increment;
                        i = after;
                    }
                }
            }
#endif
            kernels::FourSteps steps;
            while (i + 4 <= chunkEnd) {
                const uint32_t* next = increments + static_cast<uint32_t>(i) % kIncrementChunk;
                uint64_t sums[4];
                uint64_t sum = phase_;
                for (int j = 0; j < 4; ++j)
                    sums[j] = sum += next[j];
                // Compared as a distance: no position is formed past the limit.
                if (static_cast<ptrdiff_t>(sum >> 24) >= limit_ - pos_)
                    break;
                for (int j = 0; j < 4; ++j) {
                    steps.at[j] = pos_ + (sums[j] >> 24);
                    steps.fraction[j] = static_cast<uint32_t>(sums[j]) & kFractionMask;
                }
                steps.fractions = _mm_setr_epi32(static_cast<int32_t>(steps.fraction[0]),
                                                 static_cast<int32_t>(steps.fraction[1]),
                                                 static_cast<int32_t>(steps.fraction[2]),
                                                 static_cast<int32_t>(steps.fraction[3]));
                emitFour(i, steps);
                pos_ = steps.at[3];
                phase_ = steps.fraction[3];
                increment_ = next[3];
                i += 4;
            }
        }
#else
        (void)chunkEnd;
        (void)increments;
#endif
        return i;
    }

    void setIncrement(uint32_t increment) {
        increment_ = increment;
    }

    // One step, at output i, with the loop or end decision. Returns false when the layer ended
    // in it: the layer is then stored as ended and, when writing, the rest of the outputs are
    // zeros.
    [[gnu::always_inline]] bool stepAcrossLimit(int32_t i) {
        phase_ += increment_;
        if (phase_ > kFractionMask) {
            // Distances instead of moved pointers, so that a position never points past the data
            // even for the moment before the loop or end decision.
            const ptrdiff_t step = phase_ >> 24;
            phase_ &= kFractionMask;
            if (step < limit_ - pos_) {
                pos_ += step;
            } else if (loopsNow(loopMode_, gateHigh_)) {
                // Keep the overshoot past the loop end (remainder of truncating division).
                pos_ = loopStart_ + ((pos_ - loopEnd_) + step) % loopLength_;
            } else {
                limit_ = end_;
                if (step >= end_ - pos_) {
                    layer_.phase = phase_;
                    layer_.limit = limit_;
                    endLayer(layer_);
                    if constexpr (!Add) {
                        for (int32_t j = i; j < count_; ++j) {
                            left_[j] = 0.0f;
                            right_[j] = 0.0f;
                        }
                    }
                    return false;
                }
                pos_ += step;
            }
        }
        emit(i, pos_, phase_);
        return true;
    }

    // Writes the position, phase, limit and increment back into the layer.
    void store() {
        layer_.readPos = pos_;
        layer_.secondReadPos = pos_ + channelOffset_;
        layer_.phase = phase_;
        layer_.limit = limit_;
        layer_.increment = static_cast<int32_t>(increment_);
    }

private:
#if SAMPLER_EIGHT_AT_ONCE
    const EightWideRoutines& eightWide() const {
        return eightWideRoutines[kernelIndex<Interp>][Stereo ? 1 : 0][Add ? 1 : 0];
    }
    // The run's state for a stretch eight samples at a time; sum is the caller's to set.
    EightWideRun eightWideRun() const {
        EightWideRun wide;
        wide.pos = pos_;
        wide.increment = increment_;
        wide.limit = limit_;
        wide.channelOffset = channelOffset_;
        wide.leftGain = leftGain_;
        wide.rightGain = rightGain_;
        wide.sinc = sinc_;
        wide.left = left_;
        wide.right = right_;
        return wide;
    }
#endif

    [[gnu::always_inline]] void emit(int32_t i, const int16_t* at, uint32_t fraction) {
        const float primary = Interp::value(ReaderFor<Edge>::at(at, layer_), fraction, sinc_);
        float l, r;
        if constexpr (Stereo) {
            l = Interp::value(ReaderFor<Edge>::at(at + channelOffset_, layer_), fraction, sinc_);
            r = primary;
        } else {
            l = leftGain_ * primary;
            r = rightGain_ * primary;
        }
        if constexpr (Add) {
            left_[i] += l;
            right_[i] += r;
        } else {
            left_[i] = l;
            right_[i] = r;
        }
    }

#if SAMPLER_FOUR_AT_ONCE
    // Four steps of a run at once, with the same arithmetic per lane as emit.
    [[gnu::always_inline]] void emitFour(int32_t i, const kernels::FourSteps& steps) {
        const __m128 primary = Interp::fourValues(steps, sinc_);
        __m128 l, r;
        if constexpr (Stereo) {
            kernels::FourSteps second = steps;
            for (const int16_t*& at : second.at)
                at += channelOffset_;
            l = Interp::fourValues(second, sinc_);
            r = primary;
        } else {
            l = _mm_mul_ps(_mm_set1_ps(leftGain_), primary);
            r = _mm_mul_ps(_mm_set1_ps(rightGain_), primary);
        }
        if constexpr (Add) {
            l = _mm_add_ps(_mm_loadu_ps(left_ + i), l);
            _mm_storeu_ps(left_ + i, l);
            r = _mm_add_ps(_mm_loadu_ps(right_ + i), r);
            _mm_storeu_ps(right_ + i, r);
        } else {
            _mm_storeu_ps(left_ + i, l);
            _mm_storeu_ps(right_ + i, r);
        }
    }
#endif

    SampleLayer& layer_;
    const int16_t* pos_;
    const int16_t* limit_;
    const int16_t* const loopStart_;
    const int16_t* const loopEnd_;
    const int16_t* const end_;
    const ptrdiff_t loopLength_;
    const ptrdiff_t channelOffset_;
    const uint8_t loopMode_;
    const bool gateHigh_;
    uint32_t phase_;
    uint32_t increment_;
    const float leftGain_, rightGain_;
    const SincTable* const sinc_;
    float* const left_;
    float* const right_;
    const int32_t count_;
};

// The driver: runs without decisions where they fit, one decided step where they do not.
template <class Interp, bool Modulated, bool Stereo, bool Add, bool Edge, RenderCode Code>
void renderLayer(SampleLayer& layer, const LayerTarget& target) {
    if constexpr (Edge) {
        // A layer that started near the data's edge usually leaves it within a few samples.
        if (readsInsideData(layer)) {
            layer.nearDataEdge = false;
            renderLayer<Interp, Modulated, Stereo, Add, false, Code>(layer, target);
            return;
        }
    }
    LayerRun<Interp, Stereo, Add, Edge, Code> run(layer, target);
    const int32_t count = run.count();
    // Modulated: the increments of the next samples, computed ahead of the steps through them.
    uint32_t increments[kIncrementChunk];
    int32_t chunkEnd = 0;
    for (int32_t i = 0; i < count;) {
        if constexpr (!Modulated) {
            i = run.fixedPitchRun(i);
            if (i == count)
                break;
        } else {
            if (i == chunkEnd) {
                chunkEnd = std::min(count, i + kIncrementChunk);
                phaseIncrements(target.pitch + i, chunkEnd - i, layer.refPitch, layer.scale,
                                layer.rateRatio, increments);
            }
            i = run.modulatedRun(i, chunkEnd, increments);
            if (i == chunkEnd)
                continue;
            run.setIncrement(increments[static_cast<uint32_t>(i) % kIncrementChunk]);
        }
        if (!run.stepAcrossLimit(i))
            return;
        ++i;
    }
    run.store();
}

template <class Interp, bool Modulated, RenderCode Code>
LayerRenderFunction pick(bool stereo, bool add, bool edge) {
    // Index: stereo * 4 + add * 2 + edge.
    static constexpr LayerRenderFunction table[8] = {
        &renderLayer<Interp, Modulated, false, false, false, Code>,
        &renderLayer<Interp, Modulated, false, false, true, Code>,
        &renderLayer<Interp, Modulated, false, true, false, Code>,
        &renderLayer<Interp, Modulated, false, true, true, Code>,
        &renderLayer<Interp, Modulated, true, false, false, Code>,
        &renderLayer<Interp, Modulated, true, false, true, Code>,
        &renderLayer<Interp, Modulated, true, true, false, Code>,
        &renderLayer<Interp, Modulated, true, true, true, Code>,
    };
    return table[(stereo ? 4 : 0) + (add ? 2 : 0) + (edge ? 1 : 0)];
}

// Only the forms the build carries are instantiated; code is one of them (see usableCode).
template <class Interp, bool Modulated>
LayerRenderFunction pick(RenderCode code, bool stereo, bool add, bool edge) {
#if SAMPLER_EIGHT_AT_ONCE
    if (code == RenderCode::EightWide)
        return pick<Interp, Modulated, RenderCode::EightWide>(stereo, add, edge);
#endif
#if SAMPLER_FOUR_AT_ONCE
    if (code == RenderCode::FourWide)
        return pick<Interp, Modulated, RenderCode::FourWide>(stereo, add, edge);
#endif
    return pick<Interp, Modulated, RenderCode::OneAtATime>(stereo, add, edge);
}

template <class Interp>
LayerRenderFunction pick(RenderCode code, bool modulated, bool stereo, bool add, bool edge) {
    return modulated ? pick<Interp, true>(code, stereo, add, edge)
                     : pick<Interp, false>(code, stereo, add, edge);
}

// The given form if the processor runs it, else the widest one below it that it does.
RenderCode usableCode(RenderCode code) {
    while (!renderCodeAvailable(code))
        code = static_cast<RenderCode>(static_cast<uint8_t>(code) - 1);
    return code;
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

bool renderCodeAvailable(RenderCode code) {
    switch (code) {
    case RenderCode::OneAtATime:
        return true;
    case RenderCode::FourWide:
        return SAMPLER_FOUR_AT_ONCE != 0;
    case RenderCode::EightWide:
        return processorHasAvx2();
    }
    return false;
}

RenderCode widestRenderCode() {
    return usableCode(RenderCode::EightWide);
}

LayerRenderFunction layerRenderFunction(Interpolation kind, bool modulated, bool stereo, bool add,
                                        bool nearDataEdge, RenderCode code) {
    code = usableCode(code);
    switch (kind) {
    case Interpolation::None:
        return pick<Nearest>(code, modulated, stereo, add, nearDataEdge);
    case Interpolation::Cubic:
        return pick<Cubic>(code, modulated, stereo, add, nearDataEdge);
    case Interpolation::Sinc8:
        return pick<Sinc8>(code, modulated, stereo, add, nearDataEdge);
    case Interpolation::Linear:
        break;
    }
    return pick<Linear>(code, modulated, stereo, add, nearDataEdge);
}

LayerRenderFunction layerRenderFunction(Interpolation kind, bool modulated, bool stereo, bool add,
                                        bool nearDataEdge) {
    return layerRenderFunction(kind, modulated, stereo, add, nearDataEdge, widestRenderCode());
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
