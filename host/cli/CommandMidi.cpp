// plughost midi IN.mid [OPTIONS] (the options: midiOptions below)
// Runs a Standard MIDI File through the polyphony control module ("Polyphony_Glide_NoteMod_JQ2010"
// of jqpolyglide) and prints, one line per call, what the module sends:
//   CLOCK midi STATUS DATA1 DATA2   a message on "MIDI Notes"
//   CLOCK voice V                   a status of "Voice ID (index)", V its value at that call
//   CLOCK glide X                   a status of "Glide_Reset", X the output's sample at CLOCK
//   CLOCK notemod X                 a status of "New Note ModFX", likewise
//   CLOCK sysex WHAT                a system exclusive message of the song (songWideText below)
// ordered by clock and, at equal clocks, by the order of the calls. CLOCK is the host's sample
// count from the start, in 64 bits: the module's own 32-bit clock wraps after 2^32 samples (27
// hours at 44100 Hz, 1.5 at 768000), the printed one does not. Lines are printed as the run goes,
// so memory stays the same however long the song, and written out after each block that made any,
// so a reader at the other end of a pipe sees them as they come. The run stops at --max-length
// (four hours unless given, as for render), saying so on stderr.
#include "host/cli/Command.h"
#include "host/cli/OptionTable.h"
#include "host/midi/SmfReader.h"
#include "host/midi/SystemExclusive.h"
#include "host/nodes/PolyphonyControl.h"
#include "host/older/OlderModuleHost.h"
#include "host/render/PluginPaths.h"
#include "polyglide/PolyglidePinIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <vector>

namespace plughost::cli {
namespace {

using nodes::PolyphonySettings;
using older::OlderCall;
using namespace polyglide; // the module's pins

constexpr const char* kModuleId = nodes::kPolyphonyModuleId;
constexpr const char* kGlideModes[] = {"OFF", "Chord", "Note", "Note2"};
constexpr const char* kNoteModModes[] = {"Off", "Rnd", "2+",  "3+",  "4+",  "5+",  "6+", "7+",
                                         "8+",  "3+-", "4+-", "5+-", "6+-", "7+-", "8+-"};

struct MidiOptions {
    std::string file;
    std::string plugin;
    PolyphonySettings inputs; // the pins' own defaults unless an option gives one
    int32_t rate = 0;         // this, block and maxLength: the table's defaults unless given
    int32_t block = 0;
    double maxLength = 0.0; // seconds
};

std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

template <size_t N> std::vector<std::string> words(const char* const (&items)[N]) {
    return {std::begin(items), std::end(items)};
}

// Every option of the command, as the help lists them. The module's inputs default to what its
// pins hold before the host sets them.
OptionTable midiOptions(MidiOptions& o) {
    PolyphonySettings& in = o.inputs;
    const PolyphonySettings pins;
    return OptionTable(
        20,
        {
            {"--max-poly", "N", integer(nodes::kMinPolyphony, nodes::kMaxPolyphony),
             &in.maxPolyphony, shown(pins.maxPolyphony),
             "Max Polyphony, {range} (default {default})"},
            {"--channel", "C", integer(1, 16), &in.channel, shown(pins.channel),
             "MIDI channel, {range} (default {default})"},
            {"--transpose", "T", integer(-48, 48), &in.transpose, shown(pins.transpose),
             "semitones, {range} (default {default})"},
            {"--poly-active", "0|1", integer(0, 1), &in.polyphonyActive,
             shown(pins.polyphonyActive), "Polyphony Active (default {default})"},
            {"--mono", "0|1", integer(0, 1), &in.monoMode, shown(pins.monoMode),
             "Mono Mode (default {default})"},
            {"--glide", "MODE", numberedWords(words(kGlideModes)), &in.glideMode,
             kGlideModes[pins.glideMode], "{choices} or {range} (default {default})"},
            // The help shortens the list.
            {"--notemod", "MODE", numberedWords(words(kNoteModModes)), &in.noteModMode,
             kNoteModModes[pins.noteModMode],
             "Off, Rnd, 2+ ... 8+, 3+- ... 8+- or {range} (default {default})"},
            {"--notemod-low", "L", finite(), &in.noteModLow, shown(pins.noteModLow),
             "note modifier's low value (default {default})"},
            {"--notemod-high", "H", finite(), &in.noteModHigh, shown(pins.noteModHigh),
             "note modifier's high value (default {default})"},
            {"--gate-comp", "G", integer(0, 3), &in.gateComp, shown(pins.gateComp),
             "{range} (default {default})"},
            {"--off-comp", "O",
             oneOfIntegers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 50, 75, 100, 150, 200, 250}),
             &in.offComp, shown(pins.offComp), "one of {choices} (default {default})"},
            {"--rate", "R", integer(1, 768000), &o.rate, "44100",
             "sample rate, {range} (default {default})"},
            {"--block", "B", integer(1, 65536), &o.block, "64",
             "block size, {range} (default {default})"},
            {"--max-length", "SECONDS", maxLengthSeconds(), &o.maxLength, kDefaultMaxLength,
             "stop the run there, {range} (default {default}: four hours, as for render)"},
            {"--plugin", "PATH", text(), &o.plugin, "",
             "the jqpolyglide library (default: beside plughost's plug-ins)"},
        });
}

bool parseArgs(const std::vector<std::string>& args, MidiOptions& o, std::string& error) {
    const OptionTable table = midiOptions(o);
    table.setDefaults();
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
        const Option* option = table.find(a);
        if (option == nullptr) {
            error = "unknown option " + a;
            return false;
        }
        if (!OptionTable::take(*option, v, error)) {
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
    return render::pluginBesideExecutable("jqpolyglide");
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

    // A line of the command's own at host time clock, before what the module sends at that clock.
    void addAt(uint64_t clock, std::string text) {
        waiting_.push(Line{clock, order_++, -1, std::move(text)});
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

    // Prints the lines before end and hands them on at once: standard output into a pipe or a
    // file is fully buffered, and would otherwise hold them back for kilobytes.
    void print(uint64_t blockStart, uint64_t end) {
        if (waiting_.empty() || waiting_.top().clock >= end) {
            return;
        }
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
        std::fflush(stdout);
    }

    const older::OlderModuleHost& host_;
    std::priority_queue<Line, std::vector<Line>, PrintsLater> waiting_;
    uint64_t order_ = 0;
};

// The library with the polyphony control (--plugin, or the one beside plughost). Null after the
// line on stderr when it does not load or has no such module.
std::unique_ptr<older::OlderPlugin> loadPolyphonyControl(const MidiOptions& o) {
    std::string error;
    const std::string pluginPath = o.plugin.empty() ? defaultPluginPath() : o.plugin;
    auto plugin = older::OlderPlugin::load(pluginPath, error);
    older::ModuleInfo info;
    if (!plugin || !plugin->describe(0, info) || info.id != kModuleId) {
        std::fprintf(stderr, "plughost midi: %s\n",
                     plugin ? (pluginPath + ": no module " + kModuleId).c_str() : error.c_str());
        return nullptr;
    }
    return plugin;
}

// The module's host at the command's rate and block size, keeping no record: the lines are made
// as the module sends.
std::unique_ptr<older::OlderModuleHost> createHost(const older::OlderPlugin& plugin,
                                                   const MidiOptions& o, std::string& error) {
    older::OlderHostOptions hostOptions;
    hostOptions.blockSize = o.block;
    hostOptions.sampleRate = static_cast<float>(o.rate);
    hostOptions.keepHistory = false;
    hostOptions.keepCalls = false;
    return older::OlderModuleHost::create(plugin, hostOptions, error);
}

// What a sysex line says of a system exclusive message: gm-on, gm-off, gm2-on, gs-reset, xg-on,
// gs-rhythm-part C drums N / gs-rhythm-part C normal (C the MIDI channel 1..16, N the drum map),
// master-volume V (0..16383), ignored-bad-checksum (a GS message, ignored as a GS device ignores
// it) or other N bytes (a message the host does not act on, N its length from F0 to F7).
std::string songWideText(const midi::SmfSystemExclusive& x) {
    using Kind = midi::SongWideMessage::Kind;
    const midi::SongWideMessage m = midi::readSystemExclusive(x.bytes);
    switch (m.kind) {
    case Kind::GmOn:
        return "sysex gm-on";
    case Kind::GmOff:
        return "sysex gm-off";
    case Kind::Gm2On:
        return "sysex gm2-on";
    case Kind::GsReset:
        return "sysex gs-reset";
    case Kind::XgOn:
        return "sysex xg-on";
    case Kind::RhythmPart:
        return "sysex gs-rhythm-part " + std::to_string(m.channel + 1) +
               (m.value == 0 ? " normal" : " drums " + std::to_string(m.value));
    case Kind::MasterVolume:
        return "sysex master-volume " + std::to_string(m.value);
    case Kind::BadChecksum:
        return "sysex ignored-bad-checksum";
    case Kind::Other:
        break;
    }
    return "sysex other " + std::to_string(x.bytes.size()) + " bytes";
}

// Runs the song and one second after its last message through the module, or up to the maximum
// length when that comes first (true then): its messages go to the module block by block, each
// queued just before its block; the printer prints after each.
bool playSong(older::OlderModuleHost& host, LinePrinter& printer, const midi::SmfSong& song,
              const MidiOptions& o) {
    const auto clockOf = [&o](const midi::SmfEvent& e) {
        return static_cast<uint64_t>(std::llround(e.seconds * o.rate));
    };
    const auto sysexClockOf = [&o](const midi::SmfSystemExclusive& x) {
        return static_cast<uint64_t>(std::llround(x.seconds * o.rate));
    };
    uint64_t last = song.events.empty() ? 0 : clockOf(song.events.back());
    if (!song.systemExclusive.empty()) {
        last = std::max(last, sysexClockOf(song.systemExclusive.back()));
    }
    const uint64_t whole = last + static_cast<uint64_t>(o.rate);
    const auto longest = static_cast<uint64_t>(std::llround(o.maxLength * o.rate));
    const uint64_t total = std::min(whole, longest);
    size_t next = 0;
    size_t nextSysex = 0;
    uint64_t blockStart = host.now();
    while (host.now() < total && host.record() != nullptr) {
        blockStart = host.now();
        const auto frames = static_cast<int32_t>(
            std::min<uint64_t>(total - blockStart, static_cast<uint64_t>(o.block)));
        const uint64_t end = blockStart + static_cast<uint64_t>(frames);
        for (; nextSysex < song.systemExclusive.size() &&
               sysexClockOf(song.systemExclusive[nextSysex]) < end;
             ++nextSysex) {
            const midi::SmfSystemExclusive& x = song.systemExclusive[nextSysex];
            printer.addAt(sysexClockOf(x), songWideText(x));
        }
        for (; next < song.events.size() && clockOf(song.events[next]) < end; ++next) {
            host.queueMidi(PIN_MIDI_IN, clockOf(song.events[next]),
                           static_cast<int32_t>(song.events[next].message));
        }
        host.processBlock(frames);
        printer.blockDone(blockStart, end);
    }
    printer.finish(blockStart);
    return total < whole;
}

int runMidi(const std::vector<std::string>& args) {
    MidiOptions o;
    std::string error;
    if (!parseArgs(args, o, error)) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 2;
    }
    midi::SmfSong song;
    if (!midi::readSmfFile(o.file, song, error)) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 1;
    }
    const auto plugin = loadPolyphonyControl(o);
    if (!plugin) {
        return 1;
    }
    auto host = createHost(*plugin, o, error);
    if (!host) {
        std::fprintf(stderr, "plughost midi: %s\n", error.c_str());
        return 1;
    }
    LinePrinter printer(*host);
    host->setOutputSink(&printer);
    nodes::presetPolyphonyInputs(*host, o.inputs);
    host->open();
    const bool stopped = playSong(*host, printer, song, o);
    host->setOutputSink(nullptr);
    if (stopped) {
        const double lastSeconds = song.events.empty() ? 0.0 : song.events.back().seconds;
        char why[96];
        if (lastSeconds >= o.maxLength) {
            std::snprintf(why, sizeof why, "before the song's last message at %.1f s", lastSeconds);
        } else {
            std::snprintf(why, sizeof why, "within the second after the song's last message");
        }
        std::fprintf(stderr,
                     "plughost midi: warning: stopped at the maximum length, %g s, %s "
                     "(--max-length to change it)\n",
                     o.maxLength, why);
    }
    return 0;
}

// What `plughost help midi` prints before the options.
constexpr const char* kAbout =
    "Runs a Standard MIDI File through the polyphony control (jqpolyglide) and prints what it\n"
    "sends, one line per call, ordered by clock (the sample count from the start, 64 bits):\n"
    "  CLOCK midi STATUS DATA1 DATA2   a message on \"MIDI Notes\"\n"
    "  CLOCK voice V                   \"Voice ID (index)\" changed to V\n"
    "  CLOCK glide X                   \"Glide_Reset\" changed; X its sample at CLOCK\n"
    "  CLOCK notemod X                 \"New Note ModFX\" changed, likewise\n"
    "  CLOCK sysex WHAT                a system exclusive message of the song: gm-on, gm-off,\n"
    "                                  gm2-on, gs-reset, xg-on, gs-rhythm-part C drums N or\n"
    "                                  normal, master-volume V, ignored-bad-checksum, other N "
    "bytes\n";

std::string midiHelp() {
    MidiOptions unused;
    return std::string(kAbout) + "\n" + midiOptions(unused).help();
}

const bool registered = registerCommand(
    {"midi",
     "midi IN.mid [--max-poly N] [--channel 1-16] [--transpose T] [--poly-active 0|1] "
     "[--mono 0|1] [--glide MODE] [--notemod MODE] [--notemod-low L] [--notemod-high H] "
     "[--gate-comp G] [--off-comp O] [--rate R] [--block B] [--max-length SECONDS] "
     "[--plugin PATH]",
     runMidi, midiHelp()});

} // namespace
} // namespace plughost::cli
