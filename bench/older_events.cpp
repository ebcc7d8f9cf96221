// Cost of many events at one time in the older-interface host: N note-ons, all on the first
// sample, queued to the polyphony control ("Polyphony_Glide_NoteMod_JQ2010" of the built
// jqpolyglide, Polyphony Active ON, 8 voices) through the host as a patch runs it, then delivered
// in one block. Handling them should cost time in proportion to N.
//
// One line per N: seconds of this thread's CPU time from the first queued event to the end of the
// block, best of fifteen runs (the machine's other work does not count):
//   events notes=N seconds=S
// and a last line with how S grew between the smallest and the largest N:
//   events growth=G for notes x F
// Freed memory stays in the process (mallopt), so that every run after the first finds its
// memory already touched, the large case as the small one: the figure is the host's handling,
// not the first touch of fresh pages, which costs more than the handling itself on some virtual
// machines.
//
// Usage: bench_older_events [PLUGIN]   (default: jqpolyglide beside the build's plug-ins)
#include "host/nodes/PolyphonyControl.h"
#include "host/older/OlderModuleHost.h"
#include "host/older/OlderPlugin.h"
#include "host/render/PluginPaths.h"
#include "polyglide/PolyglidePinIndex.h"
#include "sdk2/HostEvent.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <string>

namespace {

using plughost::older::OlderModuleHost;

constexpr int32_t kNoteCounts[] = {10000, 200000};
constexpr int kRuns = 15;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts what the module sends, as a patch node takes it in.
class CountingSink final : public plughost::older::OlderOutputSink {
public:
    void midiSent(int32_t, uint32_t, int32_t, const sdk2::HostEvent*) override { ++sent; }
    void pinStatusSent(int32_t, uint32_t, std::optional<double>) override { ++sent; }
    int64_t sent = 0;
};

// Seconds for one run of n note-ons; -1 when the module cannot be made.
double timeNoteOns(const plughost::older::OlderPlugin& plugin, int32_t n, int64_t& sent) {
    plughost::older::OlderHostOptions options;
    options.blockSize = 64;
    options.keepHistory = false;
    options.keepCalls = false;
    std::string error;
    auto host = OlderModuleHost::create(plugin, options, error);
    if (!host) {
        std::fprintf(stderr, "bench_older_events: %s\n", error.c_str());
        return -1.0;
    }
    CountingSink sink;
    plughost::nodes::PolyphonySettings settings;
    settings.polyphonyActive = 1;
    plughost::nodes::presetPolyphonyInputs(*host, settings);
    host->setOutputSink(&sink);
    host->open();

    const double start = threadSeconds();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t note = 36 + i % 60;
        host->queueMidi(polyglide::PIN_MIDI_IN, host->now(),
                        sdk2::packMidi(0x90, static_cast<uint8_t>(note), 100));
    }
    host->processBlock(64);
    const double seconds = threadSeconds() - start;
    host->setOutputSink(nullptr);
    sent = sink.sent;
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const std::string path =
        argc > 1 ? argv[1] : plughost::render::pluginBesideExecutable("jqpolyglide");
    std::string error;
    const auto plugin = plughost::older::OlderPlugin::load(path, error);
    if (!plugin) {
        std::fprintf(stderr, "bench_older_events: %s\n", error.c_str());
        return 1;
    }
    double first = 0.0;
    double last = 0.0;
    for (const int32_t n : kNoteCounts) {
        double best = -1.0;
        int64_t sent = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double s = timeNoteOns(*plugin, n, sent);
            if (s < 0.0) {
                return 1;
            }
            best = best < 0.0 ? s : std::min(best, s);
        }
        if (sent < n) {
            std::fprintf(stderr, "bench_older_events: %d note-ons gave only %lld messages\n", n,
                         static_cast<long long>(sent));
            return 1;
        }
        std::printf("events notes=%d seconds=%.6f\n", n, best);
        first = first == 0.0 ? best : first;
        last = best;
    }
    std::printf("events growth=%.1f for notes x %d\n", first > 0.0 ? last / first : 0.0,
                kNoteCounts[1] / kNoteCounts[0]);
    return 0;
}
