// Builds the SoundFont that `plughost render` plays when none is given (share/plugkit/demo.sf2),
// with the project's SoundFont writer. Every sample is a looped waveform of 44 whole cycles of
// 440 Hz at 44100 Hz (4410 samples), so its loop is seamless and its root key is 69.
//   bank 0 preset 0 "Demo Layers": three velocity layers (soft sine, mellow, bright saw-like)
//   bank 0 preset 1 "Demo Stereo": a stereo pair (the left and right samples differ in tone)
//   bank 0 preset 2 "Demo Square": a soft-edged square wave
// Usage: make_demo_soundfont OUT.sf2
#include "tests/support/SoundfontWriter.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kLength = 4410;
constexpr int kCycles = 44;
constexpr double kPeak = 0.22; // leaves headroom for a dozen voices

// harmonic h's amplitude, for h = 1 .. 24
std::vector<int16_t> additive(const std::function<double(int)>& amplitude) {
    std::vector<double> wave(kLength, 0.0);
    double peak = 0.0;
    for (int i = 0; i < kLength; ++i) {
        const double phase = 2.0 * M_PI * kCycles * i / kLength;
        for (int h = 1; h <= 24; ++h) {
            wave[i] += amplitude(h) * std::sin(h * phase);
        }
        peak = std::max(peak, std::fabs(wave[i]));
    }
    std::vector<int16_t> out(kLength);
    for (int i = 0; i < kLength; ++i) {
        out[i] = static_cast<int16_t>(std::lround(wave[i] / peak * kPeak * 32767.0));
    }
    return out;
}

SampleDefinition looped(const std::string& name, std::vector<int16_t> data, uint16_t type = 1,
                  uint16_t link = 0) {
    SampleDefinition s;
    s.name = name;
    s.data = std::move(data);
    s.loopStart = 0;
    s.loopEnd = kLength;
    s.originalPitch = 69;
    s.sampleType = type;
    s.sampleLink = link;
    return s;
}

constexpr uint16_t kSampleModes = 54;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_soundfont OUT.sf2\n");
        return 2;
    }
    SoundfontWriter w;
    const uint16_t soft = w.addSample(looped("soft", additive([](int h) {
                                                 return h == 1 ? 1.0 : h == 2 ? 0.15 : 0.0;
                                             })));
    const uint16_t mellow = w.addSample(
        looped("mellow", additive([](int h) { return h % 2 == 1 ? 1.0 / (h * h) : 0.0; })));
    const uint16_t bright = w.addSample(looped("bright", additive([](int h) { return 1.0 / h; })));
    // The stereo pair: each names the other.
    const uint16_t left =
        w.addSample(looped("pad L", additive([](int h) { return h <= 6 ? 1.0 / h : 0.0; }), 4, 4));
    const uint16_t right = w.addSample(looped(
        "pad R", additive([](int h) { return h <= 6 && h != 2 ? 1.0 / (h * h) : 0.0; }), 2, 3));
    const uint16_t square = w.addSample(
        looped("square",
               additive([](int h) { return h % 2 == 1 ? 1.0 / h * std::exp(-h / 12.0) : 0.0; })));
    (void)right;

    w.addInstrument("layers");
    w.addInstrumentZone({genVelRange(0, 59), genValue(kSampleModes, 1), genSampleId(soft)});
    w.addInstrumentZone({genVelRange(60, 99), genValue(kSampleModes, 1), genSampleId(mellow)});
    w.addInstrumentZone({genVelRange(100, 127), genValue(kSampleModes, 1), genSampleId(bright)});
    w.addInstrument("stereo");
    w.addInstrumentZone({genValue(kSampleModes, 1), genSampleId(left)});
    w.addInstrument("square");
    w.addInstrumentZone({genValue(kSampleModes, 1), genSampleId(square)});

    w.addPreset("Demo Layers", 0, 0);
    w.addPresetZone({genInstrument(0)});
    w.addPreset("Demo Stereo", 1, 0);
    w.addPresetZone({genInstrument(1)});
    w.addPreset("Demo Square", 2, 0);
    w.addPresetZone({genInstrument(2)});

    const Bytes image = w.build();
    FILE* out = std::fopen(argv[1], "wb");
    const bool written =
        out != nullptr && std::fwrite(image.data(), 1, image.size(), out) == image.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "make_demo_soundfont: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
