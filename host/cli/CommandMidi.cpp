// plughost midi IN.mid [--max-poly N] [--channel C] [--transpose T] [--poly-active 0|1]
//                      [--mono 0|1] [--glide MODE] [--notemod MODE] [--notemod-low L]
//                      [--notemod-high H] [--gate-comp G] [--off-comp O] [--rate R] [--block B]
//                      [--plugin PATH]
// Runs a Standard MIDI File through the polyphony control module ("Polyphony_Glide_NoteMod_JQ2010"
// of jqpolyglide) and prints, one line per call, what the module sends:
//   CLOCK midi STATUS DATA1 DATA2   a message on "MIDI Notes"
//   CLOCK voice V                   a status of "Voice ID (index)", V its value at that call
//   CLOCK glide X                   a status of "Glide_Reset", X the output's sample at CLOCK
//   CLOCK notemod X                 a status of "New Note ModFX", likewise
// ordered by clock and, at equal clocks, by the order of the calls. CLOCK is the host's sample
// count from the start, in 64 bits: the module's own 32-bit clock wraps after 2^32 samples (27
// hours at 44100 Hz, 1.5 at 768000), the printed one does not. Lines are printed as the run goes,
// so memory stays the same however long the song.
#include "host/cli/ArgumentText.h"
#include "host/cli/Command.h"
#include "host/midi/SmfReader.h"
#include "host/nodes/PolyphonyControl.h"
#include "host/older/OlderModuleHost.h"
#include "host/render/PluginPaths.h"
#include "polyglide/PolyglidePinIndex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace plughost {
namespace {

using nodes::PolyphonySettings;
using older::OlderCall;
using namespace polyglide; // the module's pins

constexpr const char* kModuleId = nodes::kPolyphonyModuleId;
constexpr const char* kGlideModes[] = {"OFF", "Chord", "Note", "Note2"};
constexpr const char* kNoteModModes[] = {"Off", "Rnd", "2+",  "3+",  "4+",  "5+",  "6+", "7+",
                                         "8+",  "3+-", "4+-", "5+-", "6+-", "7+-", "8+-"};
constexpr int32_t kOffCompValues[] = {0,  1,  2,  3,  4,  5,   6,   7,   8,  9,
                                      10, 15, 25, 50, 75, 100, 150, 200, 250};

struct MidiOptions {
    std::string file;
    std::string plugin;
    PolyphonySettings inputs; // the pins' own defaults unless an option gives one
    int32_t rate = 44100;
    int32_t block = 64;
};

bool sameText(const std::string& a, const char* b) {
    std::string lower;
    for (char c : a) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string other;
    for (const char* p = b; *p; ++p) {
        other += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return lower == other;
}

// A list pin's value: its number, or the item's text as the host shows it.
template <size_t N>
bool parseChoice(const std::string& text, const char* const (&items)[N], int32_t& value) {
    for (size_t i = 0; i < N; ++i) {
        if (sameText(text, items[i])) {
            value = static_cast<int32_t>(i);
            return true;
        }
    }
    return parseInt(text, value) && value >= 0 && value < static_cast<int32_t>(N);
}

// The items of a list, comma-separated, for an error that names what an option takes.
template <class T, size_t N> std::string listed(const T (&items)[N]) {
    std::string text;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) {
            text += ", ";
        }
        if constexpr (std::is_arithmetic_v<T>) {
            text += std::to_string(items[i]);
        } else {
            text += items[i];
        }
    }
    return text;
}

bool parseArgs(const std::vector<std::string>& args, MidiOptions& o, std::string& error) {
    PolyphonySettings& in = o.inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            if (!o.file.empty()) {
                error = "more than one MIDI file given (\"" + a + "\")";
                return false;
            }
            o.file = a;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (a == "--max-poly") {
            ok = intOption(a, v, 1, 32, in.maxPolyphony, error);
        } else if (a == "--channel") {
            ok = intOption(a, v, 1, 16, in.channel, error);
        } else if (a == "--transpose") {
            ok = intOption(a, v, -48, 48, in.transpose, error);
        } else if (a == "--poly-active") {
            ok = intOption(a, v, 0, 1, in.polyphonyActive, error);
        } else if (a == "--mono") {
            ok = intOption(a, v, 0, 1, in.monoMode, error);
        } else if (a == "--glide") {
            ok = parseChoice(v, kGlideModes, in.glideMode);
            if (!ok) {
                error = valueError(a, v, "one of " + listed(kGlideModes) + " (or 0 to 3)");
            }
        } else if (a == "--notemod") {
            ok = parseChoice(v, kNoteModModes, in.noteModMode);
            if (!ok) {
                error = valueError(a, v, "one of " + listed(kNoteModModes) + " (or 0 to 14)");
            }
        } else if (a == "--notemod-low") {
            ok = parseFinite(v, in.noteModLow);
            if (!ok) {
                error = valueError(a, v, "a finite number");
            }
        } else if (a == "--notemod-high") {
            ok = parseFinite(v, in.noteModHigh);
            if (!ok) {
                error = valueError(a, v, "a finite number");
            }
        } else if (a == "--gate-comp") {
            ok = intOption(a, v, 0, 3, in.gateComp, error);
        } else if (a == "--off-comp") {
            ok = parseInt(v, in.offComp) &&
                 std::find(std::begin(kOffCompValues), std::end(kOffCompValues), in.offComp) !=
                     std::end(kOffCompValues);
            if (!ok) {
                error = valueError(a, v, "one of " + listed(kOffCompValues));
            }
        } else if (a == "--rate") {
            ok = intOption(a, v, 1, 768000, o.rate, error);
        } else if (a == "--block") {
            ok = intOption(a, v, 1, 65536, o.block, error);
        } else if (a == "--plugin") {
            o.plugin = v;
        } else {
            error = "unknown option " + a;
            return false;
        }
        if (!ok) {
            return false;
        }
    }
    if (o.file.empty()) {
        error = "no MIDI file given";
        return false;
    }
    return true;
}

// The plug-in beside our own program: build/bin/plughost finds build/plugins/jqpolyglide.so.
std::string defaultPluginPath() {
    return patch::pluginBesideExecutable("jqpolyglide");
}

// Prints what the module sends as it sends it (the command is its host's output sink), so that
// memory does not grow with the song: a line waits only until no later call can come before it.
// The module sends at its current sample clock or later, so after a block every line for a
// clock before the block's end is final; those are printed in clock order, lines of one clock in
// the order of the calls. A "glide" or "notemod" line shows the output's sample at its clock,
// read from the block that holds it (the last sample when the run ends first).
class LinePrinter final : public older::OlderOutputSink {
public:
    explicit LinePrinter(const older::OlderModuleHost& host) : host_(host) {}

    void midiSent(int32_t pin, uint32_t clock, int32_t message,
                  const sdk2::HostEvent* /*handling*/) override {
        if (pin != PIN_MIDI_NOTES) {
            return;
        }
        char text[64];
        std::snprintf(text, sizeof text, "midi %d %d %d", sdk2::midiStatus(message),
                      sdk2::midiData1(message), sdk2::midiData2(message));
        add(clock, -1, text);
    }
    void pinStatusSent(int32_t pin, uint32_t clock, std::optional<double> value) override {
        if (pin == PIN_VOICE_ID) {
            add(clock, -1, "voice " + std::to_string(static_cast<int>(value.value_or(0.0))));
        } else if (pin == PIN_GLIDE_RESET || pin == PIN_NEW_NOTE_MODFX) {
            add(clock, pin, pin == PIN_GLIDE_RESET ? "glide" : "notemod");
        }
    }

    // After a block that started at host time blockStart: prints every line before its end.
    void blockDone(uint64_t blockStart, uint64_t blockEnd) { print(blockStart, blockEnd); }
    // After the last block: prints the rest.
    void finish(uint64_t lastBlockStart) { print(lastBlockStart, UINT64_MAX); }

private:
    struct Line {
        uint64_t clock;
        uint64_t order;
        int32_t samplePin; // the sample output whose value ends the line; -1 for none
        std::string text;
    };

    // The heap's order: the line to print next on top.
    struct PrintsLater {
        bool operator()(const Line& a, const Line& b) const {
            return a.clock != b.clock ? a.clock > b.clock : a.order > b.order;
        }
    };

    void add(uint32_t clock, int32_t samplePin, std::string text) {
        waiting_.push(Line{host_.hostTimeOf(clock), order_++, samplePin, std::move(text)});
    }

    void print(uint64_t blockStart, uint64_t end) {
        for (; !waiting_.empty() && waiting_.top().clock < end; waiting_.pop()) {
            const Line& l = waiting_.top();
            if (l.samplePin < 0) {
                std::printf("%llu %s\n", static_cast<unsigned long long>(l.clock), l.text.c_str());
                continue;
            }
            const std::span<const float> block = host_.buffer(l.samplePin);
            const uint64_t k = l.clock > blockStart ? l.clock - blockStart : 0;
            const double sample =
                block.empty() ? 0.0 : block[std::min<uint64_t>(k, block.size() - 1)];
            std::printf("%llu %s %.6g\n", static_cast<unsigned long long>(l.clock), l.text.c_str(),
                        sample);
        }
    }

    const older::OlderModuleHost& host_;
    std::priority_queue<Line, std::vector<Line>, PrintsLater> waiting_;
    uint64_t order_ = 0;
};

int runMidi(const std::vector<std::string>& args) {
    MidiOptions o;
    std::string error;
    if (!parseArgs(args, o, error)) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 2;
    }
    SmfSong song;
    if (!readSmfFile(o.file, song, error)) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 1;
    }
    const std::string pluginPath = o.plugin.empty() ? defaultPluginPath() : o.plugin;
    const auto plugin = older::OlderPlugin::load(pluginPath, error);
    older::ModuleInfo info;
    if (!plugin || !plugin->describe(0, info) || info.id != kModuleId) {
        std::fprintf(stderr, "plughost midi: %s\n",
                     plugin ? (pluginPath + ": no module " + kModuleId).c_str() : error.c_str());
        return 1;
    }

    older::OlderHostOptions hostOptions;
    hostOptions.blockSize = o.block;
    hostOptions.sampleRate = static_cast<float>(o.rate);
    hostOptions.keepHistory = false; // the lines are made as the module sends
    hostOptions.keepCalls = false;
    auto host = older::OlderModuleHost::create(*plugin, hostOptions, error);
    if (!host) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 1;
    }
    LinePrinter printer(*host);
    host->setOutputSink(&printer);
    nodes::presetPolyphonyInputs(*host, o.inputs);
    host->open();

    // The song's messages go to the module block by block, each queued just before its block.
    const auto clockOf = [&o](const SmfEvent& e) {
        return static_cast<uint64_t>(std::llround(e.seconds * o.rate));
    };
    const uint64_t last = song.events.empty() ? 0 : clockOf(song.events.back());
    const uint64_t total = last + static_cast<uint64_t>(o.rate);
    size_t next = 0;
    uint64_t blockStart = host->now();
    while (host->now() < total && host->record() != nullptr) {
        blockStart = host->now();
        const auto frames = static_cast<int32_t>(
            std::min<uint64_t>(total - blockStart, static_cast<uint64_t>(o.block)));
        const uint64_t end = blockStart + static_cast<uint64_t>(frames);
        for (; next < song.events.size() && clockOf(song.events[next]) < end; ++next) {
            host->queueMidi(PIN_MIDI_IN, clockOf(song.events[next]),
                            static_cast<int32_t>(song.events[next].message));
        }
        host->processBlock(frames);
        printer.blockDone(blockStart, end);
    }
    printer.finish(blockStart);
    host->setOutputSink(nullptr);
    return 0;
}

const bool registered = registerCommand(
    {"midi",
     "midi IN.mid [--max-poly N] [--channel 1-16] [--transpose T] [--poly-active 0|1] "
     "[--mono 0|1] [--glide MODE] [--notemod MODE] [--notemod-low L] [--notemod-high H] "
     "[--gate-comp G] [--off-comp O] [--rate R] [--block B] [--plugin PATH]",
     runMidi,
     "Runs a Standard MIDI File through the polyphony control (jqpolyglide) and prints what it\n"
     "sends, one line per call, ordered by clock (the sample count from the start, 64 bits):\n"
     "  CLOCK midi STATUS DATA1 DATA2   a message on \"MIDI Notes\"\n"
     "  CLOCK voice V                   \"Voice ID (index)\" changed to V\n"
     "  CLOCK glide X                   \"Glide_Reset\" changed; X its sample at CLOCK\n"
     "  CLOCK notemod X                 \"New Note ModFX\" changed, likewise\n"
     "\n"
     "  --max-poly N        Max Polyphony, 1 to 32 (default 8)\n"
     "  --channel C         MIDI channel, 1 to 16 (default 1)\n"
     "  --transpose T       semitones, -48 to 48 (default 0)\n"
     "  --poly-active 0|1   Polyphony Active (default 0)\n"
     "  --mono 0|1          Mono Mode (default 0)\n"
     "  --glide MODE        OFF, Chord, Note, Note2 or 0 to 3 (default OFF)\n"
     "  --notemod MODE      Off, Rnd, 2+ ... 8+, 3+- ... 8+- or 0 to 14 (default Off)\n"
     "  --notemod-low L     note modifier's low value (default 0)\n"
     "  --notemod-high H    note modifier's high value (default 10)\n"
     "  --gate-comp G       0 to 3 (default 3)\n"
     "  --off-comp O        one of 0 to 10, 15, 25, 50, 75, 100, 150, 200, 250 (default 25)\n"
     "  --rate R            sample rate, 1 to 768000 (default 44100)\n"
     "  --block B           block size, 1 to 65536 (default 64)\n"
     "  --plugin PATH       the jqpolyglide library (default: beside plughost's plug-ins)\n"});

} // namespace
} // namespace plughost
