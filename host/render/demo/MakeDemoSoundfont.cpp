// Builds the SoundFont that `plughost render` plays when none is given (share/plugkit/demo.sf2),
// with the project's SoundFont writer. Every sample is a looped waveform of 44 whole cycles of
// 440 Hz at 44100 Hz (4410 samples), so its loop is seamless and its root key is 69.
//   bank 0 preset 0 "Demo Layers": three velocity layers (soft sine, mellow, bright saw-like)
//   bank 0 preset 1 "Demo Stereo": a stereo pair (the left and right samples differ in tone)
//   bank 0 preset 2 "Demo Square": a soft-edged square wave
//   bank 128 preset 0 "Demo Kit": percussion, one unlooped sample per key at its own pitch:
//   36 a kick (a falling sine), 38 a snare (tone and noise), 42 a closed hi-hat (short noise)
// Each instrument's global zone gives its volume envelope (a few milliseconds of attack, a
// release of 0.2 to 0.5 s).
// And a second file (share/plugkit/demo-kit.sf2), which the render stacks over the first:
//   bank 128 preset 0 "Demo Studio Kit": 36 the kick, 38 the snare, 42 a closed hi-hat and 46 an
//   open one, the two hi-hats of one exclusive class (the closed one chokes the open one)
// Usage: make_demo_soundfont OUT.sf2 KIT.sf2
#include "sf2/writer/SoundfontWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sf2::writer;

namespace {

constexpr int kLength = 4410;
constexpr int kCycles = 44;
// Loud samples: a General MIDI synthesizer scales each voice by velocity and channel volume and
// the render's default gain sits well below full scale, so a dozen voices still fit.
constexpr double kPeak = 0.7;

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
constexpr uint16_t kAttackVolEnv = 34;
constexpr uint16_t kReleaseVolEnv = 38;

// Each instrument's global zone: its volume envelope in timecents (1200 log2 seconds).
std::vector<Gen> envelope(double attackSeconds, double releaseSeconds) {
    const auto timecents = [](double s) {
        return static_cast<int16_t>(std::lround(1200.0 * std::log2(s)));
    };
    return {genValue(kAttackVolEnv, timecents(attackSeconds)),
            genValue(kReleaseVolEnv, timecents(releaseSeconds))};
}

// A drum hit: length samples of tone (a sine falling from startHz to endHz) and noise, each with
// its own exponential decay (time constants in seconds). The noise comes from a fixed generator,
// so every build writes the same file.
std::vector<int16_t> hit(int length, double startHz, double endHz, double toneDecay,
                         double noiseLevel, double noiseDecay) {
    std::vector<int16_t> out(static_cast<size_t>(length));
    uint32_t noise = 0x2545F491u;
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = i / 44100.0;
        const double hz = endHz + (startHz - endHz) * std::exp(-t / 0.03);
        phase += 2.0 * M_PI * hz / 44100.0;
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        const double v = std::sin(phase) * std::exp(-t / toneDecay) +
                         noiseLevel * white * std::exp(-t / noiseDecay);
        out[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(std::clamp(v * 0.5, -1.0, 1.0) * 32767.0));
    }
    return out;
}

SampleDefinition drum(const std::string& name, std::vector<int16_t> data, uint8_t key) {
    SampleDefinition s;
    s.name = name;
    s.data = std::move(data);
    s.originalPitch = key; // each key plays its sample at its own pitch
    return s;
}

// The sample numbers the instruments name.
struct DemoSamples {
    uint16_t soft, mellow, bright, left, square, kick, snare, hat;
};

DemoSamples addSamples(SoundfontWriter& w) {
    DemoSamples s{};
    s.soft = w.addSample(looped("soft", additive([](int h) {
                                    return h == 1 ? 1.0 : h == 2 ? 0.15 : 0.0;
                                })));
    s.mellow = w.addSample(
        looped("mellow", additive([](int h) { return h % 2 == 1 ? 1.0 / (h * h) : 0.0; })));
    s.bright = w.addSample(looped("bright", additive([](int h) { return 1.0 / h; })));
    // The stereo pair: each names the other.
    s.left =
        w.addSample(looped("pad L", additive([](int h) { return h <= 6 ? 1.0 / h : 0.0; }), 4, 4));
    w.addSample(looped(
        "pad R", additive([](int h) { return h <= 6 && h != 2 ? 1.0 / (h * h) : 0.0; }), 2, 3));
    s.square = w.addSample(looped("square", additive([](int h) {
                                      return h % 2 == 1 ? 1.0 / h * std::exp(-h / 12.0) : 0.0;
                                  })));
    s.kick = w.addSample(drum("kick", hit(13230, 150.0, 50.0, 0.12, 0.05, 0.01), 36));
    s.snare = w.addSample(drum("snare", hit(11025, 220.0, 180.0, 0.05, 0.9, 0.07), 38));
    s.hat = w.addSample(drum("hat", hit(4410, 8000.0, 8000.0, 0.001, 0.6, 0.02), 42));
    return s;
}

// Instruments 0 to 3: layers, stereo, square, kit.
void addInstruments(SoundfontWriter& w, const DemoSamples& s) {
    w.addInstrument("layers");
    w.addInstrumentZone(envelope(0.005, 0.3));
    w.addInstrumentZone({genVelRange(0, 59), genValue(kSampleModes, 1), genSampleId(s.soft)});
    w.addInstrumentZone({genVelRange(60, 99), genValue(kSampleModes, 1), genSampleId(s.mellow)});
    w.addInstrumentZone({genVelRange(100, 127), genValue(kSampleModes, 1), genSampleId(s.bright)});
    w.addInstrument("stereo");
    w.addInstrumentZone(envelope(0.02, 0.5));
    w.addInstrumentZone({genValue(kSampleModes, 1), genSampleId(s.left)});
    w.addInstrument("square");
    w.addInstrumentZone(envelope(0.005, 0.2));
    w.addInstrumentZone({genValue(kSampleModes, 1), genSampleId(s.square)});
    w.addInstrument("kit");
    w.addInstrumentZone(envelope(0.001, 0.3));
    w.addInstrumentZone({genKeyRange(36, 36), genSampleId(s.kick)});
    w.addInstrumentZone({genKeyRange(38, 38), genSampleId(s.snare)});
    w.addInstrumentZone({genKeyRange(42, 42), genSampleId(s.hat)});
}

// The stacked kit's file.
SoundfontWriter studioKit() {
    SoundfontWriter w;
    const uint16_t kick = w.addSample(drum("kick", hit(13230, 150.0, 50.0, 0.12, 0.05, 0.01), 36));
    const uint16_t snare =
        w.addSample(drum("snare", hit(11025, 200.0, 170.0, 0.04, 1.0, 0.06), 38));
    const uint16_t closed =
        w.addSample(drum("hat", hit(4410, 8000.0, 8000.0, 0.001, 0.6, 0.02), 42));
    const uint16_t open =
        w.addSample(drum("open hat", hit(22050, 8000.0, 8000.0, 0.001, 0.5, 0.25), 46));
    constexpr uint16_t kExclusiveClass = 57;
    w.addInstrument("studio kit");
    w.addInstrumentZone(envelope(0.001, 0.4));
    w.addInstrumentZone({genKeyRange(36, 36), genSampleId(kick)});
    w.addInstrumentZone({genKeyRange(38, 38), genSampleId(snare)});
    w.addInstrumentZone({genKeyRange(42, 42), genValue(kExclusiveClass, 1), genSampleId(closed)});
    w.addInstrumentZone({genKeyRange(46, 46), genValue(kExclusiveClass, 1), genSampleId(open)});
    w.addPreset("Demo Studio Kit", 0, 128);
    w.addPresetZone({genInstrument(0)});
    return w;
}

bool writeFile(const char* path, const Bytes& image) {
    FILE* out = std::fopen(path, "wb");
    const bool written =
        out != nullptr && std::fwrite(image.data(), 1, image.size(), out) == image.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "make_demo_soundfont: cannot write %s\n", path);
        return false;
    }
    return true;
}

void addPresets(SoundfontWriter& w) {
    w.addPreset("Demo Layers", 0, 0);
    w.addPresetZone({genInstrument(0)});
    w.addPreset("Demo Stereo", 1, 0);
    w.addPresetZone({genInstrument(1)});
    w.addPreset("Demo Square", 2, 0);
    w.addPresetZone({genInstrument(2)});
    w.addPreset("Demo Kit", 0, 128);
    w.addPresetZone({genInstrument(3)});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_demo_soundfont OUT.sf2 KIT.sf2\n");
        return 2;
    }
    SoundfontWriter w;
    addInstruments(w, addSamples(w));
    addPresets(w);
    return writeFile(argv[1], w.build()) && writeFile(argv[2], studioKit().build()) ? 0 : 1;
}
