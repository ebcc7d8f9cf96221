// One sounding zone of a note: where its sample is read, how fast, where it loops and ends, and how
// it is panned. The player keeps one per matched zone and renders them in list order.
#pragma once

#include <cstdint>

namespace sampler {

// The widest interpolation reads this many samples before and after the read position.
inline constexpr int64_t kReachBefore = 3;
inline constexpr int64_t kReachAfter = 4;

struct SampleLayer {
    uint32_t primarySample = 0; // header index: the mono sample, or the right one of a stereo pair
    int32_t secondSample = -1;  // header index of the pair's left sample, -1 for a mono layer
    const int16_t* readPos = nullptr;       // where the primary channel is read
    const int16_t* secondReadPos = nullptr; // readPos + channelOffset
    uint8_t loopMode = 0;                   // sampleModes & 3
    int32_t increment = 0;                  // phase step per output sample, 2^-24 samples
    uint32_t phase = 0;                     // fraction of readPos; bits above 23 carry into it
    const int16_t* loopStart = nullptr;
    const int16_t* loopEnd = nullptr;
    const int16_t* end = nullptr;
    const int16_t* limit = nullptr; // where the next loop or end decision is taken
    int32_t channelOffset = 0;      // second channel's distance from the primary, in samples
    float refPitch = 0.0f;          // pitch input at which the sample plays at its recorded rate
    float scale = 0.0f;             // scaleTuning * 0.1
    float rateRatio = 0.0f;         // sample rate / host sample rate
    float leftGain = 0.0f;          // equal-power pan gains of a mono layer
    float rightGain = 0.0f;

    // The file's sample data. Every position above lies in [dataBegin, dataBegin + dataCount]
    // for both channels; the interpolation's neighbours may not.
    const int16_t* dataBegin = nullptr;
    uint32_t dataCount = 0;
    // True when some neighbour the interpolation reads may fall outside the sample data; such a
    // layer reads through a bounds check that supplies zeros there.
    bool nearDataEdge = false;

    bool isStereo() const { return secondSample >= 0; }
};

} // namespace sampler
