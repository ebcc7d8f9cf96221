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
// ordered by clock and, at equal clocks, by the order of the calls.
#include "host/cli/ArgumentText.h"
#include "host/cli/Command.h"
#include "host/midi/SmfReader.h"
#include "host/older/OlderModuleHost.h"
#include "host/patch/PolyphonyControl.h"
#include "host/render/PluginPaths.h"
#include "polyglide/PolyglidePinIndex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include <climits>

namespace plughost {
namespace {

using older::OlderCall;
using patch::PolyphonySettings;
using namespace polyglide; // the module's pins

constexpr const char* kModuleId = patch::kPolyphonyModuleId;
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

// The sample output's value at host time clock (the last one written if processing ended first).
double sampleAt(const older::OlderModuleHost& host, int32_t pin, uint32_t clock) {
    const auto& history = host.outputHistory(pin);
    if (history.empty()) {
        return 0.0;
    }
    const uint64_t k = clock >= host.openTime() ? clock - host.openTime() : 0;
    return history[std::min<uint64_t>(k, history.size() - 1)];
}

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
    auto host = older::OlderModuleHost::create(*plugin, hostOptions, error);
    if (!host) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 1;
    }
    patch::presetPolyphonyInputs(*host, o.inputs);
    host->open();

    uint64_t last = 0;
    for (const SmfEvent& e : song.events) {
        const auto clock = static_cast<uint64_t>(std::llround(e.seconds * o.rate));
        host->queueMidi(PIN_MIDI_IN, clock, static_cast<int32_t>(e.message));
        last = std::max(last, clock);
    }
    host->run(static_cast<int64_t>(last) + o.rate);

    struct Line {
        uint32_t clock;
        std::string text;
    };
    std::vector<Line> lines;
    char text[96];
    for (const OlderCall& c : host->calls()) {
        if (c.kind != OlderCall::Kind::HostCall) {
            continue;
        }
        const uint32_t clock = c.pointerClock();
        if (c.opcode == sdk2::HOST_SEND_MIDI && c.index == PIN_MIDI_NOTES) {
            std::snprintf(text, sizeof text, "%u midi %d %d %d", clock, sdk2::midiStatus(c.value),
                          sdk2::midiData1(c.value), sdk2::midiData2(c.value));
        } else if (c.opcode != sdk2::HOST_SET_PIN_STATUS) {
            continue;
        } else if (c.index == PIN_VOICE_ID) {
            std::snprintf(text, sizeof text, "%u voice %d", clock,
                          static_cast<int>(c.pinValue.value_or(0.0)));
        } else if (c.index == PIN_GLIDE_RESET || c.index == PIN_NEW_NOTE_MODFX) {
            std::snprintf(text, sizeof text, "%u %s %.6g", clock,
                          c.index == PIN_GLIDE_RESET ? "glide" : "notemod",
                          sampleAt(*host, c.index, clock));
        } else {
            continue;
        }
        lines.push_back(Line{clock, text});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.clock < b.clock; });
    for (const Line& l : lines) {
        std::printf("%s\n", l.text.c_str());
    }
    return 0;
}

const bool registered = registerCommand(
    {"midi",
     "midi IN.mid [--max-poly N] [--channel 1-16] [--transpose T] [--poly-active 0|1] "
     "[--mono 0|1] [--glide MODE] [--notemod MODE] [--notemod-low L] [--notemod-high H] "
     "[--gate-comp G] [--off-comp O] [--rate R] [--block B] [--plugin PATH]",
     runMidi,
     "Runs a Standard MIDI File through the polyphony control (jqpolyglide) and prints what it\n"
     "sends, one line per call, ordered by clock:\n"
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
