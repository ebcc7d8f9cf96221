#include "sampler/sound/LayerBuilder.h"

#include "sampler/sound/Tuning.h"

#include <algorithm>
#include <cmath>

namespace sampler {

namespace {

constexpr int64_t kCoarse = 32768; // a coarse offset counts this many samples

int64_t clampToData(int64_t position, int64_t count) {
    return std::clamp<int64_t>(position, 0, count);
}

// A sample that is not mono counts as the left half when it says so, otherwise as the right.
bool isLeftSide(uint16_t sampleType) {
    return (sampleType & kSampleLeft) != 0;
}
bool isRightSide(uint16_t sampleType) {
    return (sampleType & kSampleRight) != 0 && !isLeftSide(sampleType);
}

// Reads the other half of a left or right sample's pair into partner. The link must name another
// header inside the table (the terminal record describes no sample) that is neither mono nor ROM
// and carries the opposite side. Files in the wild leave the link at 0 on left and right samples
// that have no partner, which names some unrelated sample: such a sample has to play alone.
bool findStereoPartner(const SoundfontData& data, uint32_t index, const SampleHeader& sample,
                       SampleHeader& partner) {
    const uint32_t link = sample.sampleLink;
    if (link == index || uint64_t(link) + 1 >= data.shdrCount)
        return false;
    if (!data.sampleHeader(link, partner) || (partner.sampleType & (kSampleMono | kSampleRom)))
        return false;
    return isLeftSide(sample.sampleType) ? isRightSide(partner.sampleType)
                                         : isLeftSide(partner.sampleType);
}

} // namespace

bool buildLayer(const ZoneRecord& zone, const SoundfontData& data, SampleLayer& layer) {
    const int16_t* g = zone.generators;
    const int16_t* samples = data.sampleData();
    const int64_t count = data.smplCount;
    if (samples == nullptr || count == 0)
        return false;

    const uint32_t zoneSampleIndex = uint16_t(g[GEN_SAMPLE_ID]);
    SampleHeader zoneSample;
    if (!data.sampleHeader(zoneSampleIndex, zoneSample))
        return false;
    if (zoneSample.sampleType & kSampleRom)
        return false;

    // A stereo zone may name either half of its pair; the right-hand sample always leads. A left
    // or right sample without a partner plays as a mono one.
    SampleHeader primary = zoneSample;
    uint32_t primaryIndex = zoneSampleIndex;
    int32_t secondIndex = -1;
    int64_t channelOffset = 0;
    SampleHeader linked;
    if (!(zoneSample.sampleType & kSampleMono) &&
        findStereoPartner(data, zoneSampleIndex, zoneSample, linked)) {
        SampleHeader second = linked;
        secondIndex = zoneSample.sampleLink;
        if (isLeftSide(zoneSample.sampleType)) {
            primary = linked;
            primaryIndex = zoneSample.sampleLink;
            second = zoneSample;
            secondIndex = int32_t(zoneSampleIndex);
        }
        channelOffset = int64_t(second.start) - int64_t(primary.start);
    }

    int64_t start = int64_t(primary.start) + g[GEN_START_ADDRS_OFFSET] +
                    g[GEN_START_ADDRS_COARSE_OFFSET] * kCoarse;
    int64_t end =
        int64_t(primary.end) + g[GEN_END_ADDRS_OFFSET] + g[GEN_END_ADDRS_COARSE_OFFSET] * kCoarse;
    int64_t loopStart = int64_t(primary.startLoop) + g[GEN_STARTLOOP_ADDRS_OFFSET] +
                        g[GEN_STARTLOOP_ADDRS_COARSE_OFFSET] * kCoarse;
    int64_t loopEnd = int64_t(primary.endLoop) + g[GEN_ENDLOOP_ADDRS_OFFSET] +
                      g[GEN_ENDLOOP_ADDRS_COARSE_OFFSET] * kCoarse;
    start = clampToData(start, count);
    end = clampToData(end, count);
    loopStart = clampToData(loopStart, count);
    loopEnd = clampToData(loopEnd, count);

    uint8_t loopMode = uint8_t(g[GEN_SAMPLE_MODES] & 3);
    // An empty or inverted loop would divide by zero or wrap backwards, and one that ends past
    // the sample's end would wrap to before its start.
    if ((loopMode & 1) && (loopEnd <= loopStart || loopEnd > end))
        loopMode = 0;
    if (!(loopMode & 1))
        loopEnd = end;
    const bool loops = loopMode & 1;

    // Every position the primary channel is read at: the start (read once even when it lies at or
    // past the end), then everything before the end, and the loop.
    const int64_t lowest = loops ? std::min(start, loopStart) : start;
    const int64_t highest = std::max(start, end - 1);
    if (secondIndex >= 0 && (lowest + channelOffset < 0 || highest + channelOffset > count))
        return false;
    auto nearEdge = [&](int64_t shift) {
        return lowest + shift < kReachBefore || highest + shift + kReachAfter >= count;
    };

    layer = SampleLayer{};
    layer.primarySample = primaryIndex;
    layer.secondSample = secondIndex;
    layer.readPos = samples + start;
    layer.channelOffset = int32_t(channelOffset);
    layer.secondReadPos = layer.readPos + channelOffset;
    layer.loopMode = loopMode;
    layer.loopStart = samples + loopStart;
    layer.loopEnd = samples + loopEnd;
    layer.end = samples + end;
    layer.limit = samples + std::min(end, loopEnd);
    layer.dataBegin = samples;
    layer.dataCount = uint32_t(count);
    layer.nearDataEdge = nearEdge(0) || (secondIndex >= 0 && nearEdge(channelOffset));

    // Equal-power pan in 0.1 % units; beyond +-500 one gain passes 1 and the other stays 0.
    const float x = float(g[GEN_PAN]) * 0.001f;
    layer.rightGain = std::sqrt(std::max(x + 0.5f, 0.0f));
    layer.leftGain = std::sqrt(std::max(0.5f - x, 0.0f));
    return true;
}

void tuneLayer(SampleLayer& layer, const ZoneRecord& zone, const SoundfontData& data, int key,
               float hostSampleRate) {
    const int16_t* g = zone.generators;
    SampleHeader primary;
    data.sampleHeader(layer.primarySample, primary);
    const int rootKey =
        g[GEN_OVERRIDING_ROOT_KEY] >= 0 ? g[GEN_OVERRIDING_ROOT_KEY] : int(primary.originalPitch);
    layer.scale = pitchScale(g[GEN_SCALE_TUNING]);
    layer.refPitch = referencePitch(
        {key, rootKey, g[GEN_FINE_TUNE], primary.pitchCorrection, g[GEN_COARSE_TUNE]});
    layer.rateRatio = float(primary.sampleRate) / hostSampleRate;
}

} // namespace sampler
