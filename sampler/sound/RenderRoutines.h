// The inner loops of the sample player: advance one layer through its sample with a 24-bit
// fixed-point phase, wrap its loop or end it, interpolate, pan, and write or add the result into
// the two outputs. One loop per combination of interpolation kind, pitch handling, channel count,
// write-or-add and edge handling, chosen once per layer and sub-block, so that the per-sample loop
// holds no mode test.
#pragma once

#include "sampler/sound/SampleLayer.h"
#include "sampler/sound/SincTable.h"

#include <cstdint>

namespace sampler {

enum class Interpolation : uint8_t { None, Linear, Cubic, Sinc8 };

// The interpolation pin's value: 0 none, 4 cubic, 8 sinc, anything else linear.
Interpolation interpolationFromPin(int32_t pinValue);

// What one sub-block of one layer is rendered into, all pointers already at the first sample.
struct LayerTarget {
    float* left = nullptr;
    float* right = nullptr;
    const float* pitch = nullptr; // the pitch input, read by the modulated loops only
    int32_t count = 0;
    bool gateHigh = false; // loop mode 3 loops while this is set
    const SincTable* sinc = nullptr;
};

// Renders one layer over target.count samples. With add clear it writes the outputs, otherwise it
// adds to them. A layer that ends in the sub-block has its positions moved to the silent block
// and contributes zeros for the rest of it.
using LayerRenderFunction = void (*)(SampleLayer& layer, const LayerTarget& target);

LayerRenderFunction layerRenderFunction(Interpolation kind, bool modulated, bool stereo, bool add,
                                        bool nearDataEdge);

// The forms of the loops: one sample at a time only; four at a time where the layer's run needs no
// decision (SSE2); eight at a time there (AVX2, x86-64 builds), then four, then one. Every form
// gives the same bits. The player takes the widest one the processor runs (widestRenderCode,
// asked once); the tests force each in turn.
enum class RenderCode : uint8_t { OneAtATime, FourWide, EightWide };
bool renderCodeAvailable(RenderCode code);
RenderCode widestRenderCode();

// As above in the given form, or in the widest one below it that the processor runs.
LayerRenderFunction layerRenderFunction(Interpolation kind, bool modulated, bool stereo, bool add,
                                        bool nearDataEdge, RenderCode code);

// Convenience: the function the layer's own shape asks for.
inline LayerRenderFunction layerRenderFunction(Interpolation kind, bool modulated,
                                               const SampleLayer& layer, bool add) {
    return layerRenderFunction(kind, modulated, layer.isStereo(), add, layer.nearDataEdge);
}

// The process-wide block of silent samples ended layers point at; it and the 3 samples before and
// 4 after it read as 0.
const int16_t* silentBlock();

// True once the layer has ended (its loop start has moved to the silent block).
inline bool layerEnded(const SampleLayer& layer) {
    return layer.loopStart == silentBlock();
}

// Moves an ended layer's positions to the silent block.
void endLayer(SampleLayer& layer);

} // namespace sampler
