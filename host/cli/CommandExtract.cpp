// plughost extract IN.mid -o OUT.mid [--channel C] [--program P]
// Writes one channel of a Standard MIDI File (the busiest, by note-ons, unless --channel names
// one) as a single-track file on channel 1: a program change to P (default 0) at the start, then
// that channel's note-ons and note-offs at their times. Prints "channel C notes K seconds S" (S:
// the time of the last note-off). Benchmarks use it to give two renderers the same single-voice
// work. The output appears whole or not at all (a FIFO, a device or "-", standard output, is
// written directly: host/render/output/OutputTarget.h); it may not be the input.
#include "host/cli/Command.h"
#include "host/cli/OptionTable.h"
#include "host/midi/BusiestChannel.h"
#include "host/midi/MidiMessage.h"
#include "host/midi/SmfReader.h"
#include "host/render/output/OutputFile.h"
#include "host/render/output/OutputTarget.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace plughost::cli {
namespace {

// Ticks: 32000 to the quarter note at one quarter note a second, so one tick is 1/32000 s.
constexpr uint16_t kDivision = 32000;
constexpr uint32_t kMicrosPerQuarter = 1000000;

void putVlq(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) {
        out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    }
    out.push_back(bytes[0]);
}

// The longest delta time a file can hold: four bytes of seven bits.
constexpr uint64_t kMaxDelta = 0x0FFFFFFF;
// A track chunk's size field holds 32 bits.
constexpr uint64_t kMaxTrackBytes = 0xFFFFFFFF;
// Bytes of one bridge below: its delta time (four bytes) and an empty text event (three).
constexpr uint64_t kBridgeBytes = 7;

// A delta time of any length: a longer gap is bridged by empty text events (meta type 1, no
// bytes), each at most kMaxDelta after the one before, which readers skip. False, writing
// nothing, when the bridges would take the track past what its size field can say.
bool putDelta(std::vector<uint8_t>& out, uint64_t ticks) {
    const uint64_t bridges = ticks == 0 ? 0 : (ticks - 1) / kMaxDelta;
    if (bridges > (kMaxTrackBytes - out.size()) / kBridgeBytes) {
        return false;
    }
    for (; ticks > kMaxDelta; ticks -= kMaxDelta) {
        putVlq(out, static_cast<uint32_t>(kMaxDelta));
        out.insert(out.end(), {0xFF, 0x01, 0x00});
    }
    putVlq(out, static_cast<uint32_t>(ticks));
    return true;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Every option of the command, as the help lists them.
OptionTable extractOptions(std::string& out, int32_t& channel, int32_t& program) {
    std::vector<Option> options{
        {"-o", "OUT.mid", text(), &out, "", "the file to write (required; - for standard output)"},
        {"--channel", "C", integer(1, 16), &channel, "",
         "the channel to take, {range} (default: the busiest by note-ons)"},
        {"--program", "P", integer(0, 127), &program, "0",
         "the program change written first, {range} (default {default})"},
    };
    return OptionTable(14, std::move(options));
}

struct ExtractSettings {
    std::string in;
    std::string out;
    int32_t channel = 0; // 0: the busiest
    int32_t program = 0;
};

constexpr const char* kUsage =
    "usage: plughost extract IN.mid -o OUT.mid [--channel 1-16] [--program 0-127]\n";

// Reads the command line into settings. 0, or the exit code after the line on stderr.
int parseExtractArgs(const std::vector<std::string>& args, ExtractSettings& s) {
    const OptionTable options = extractOptions(s.out, s.channel, s.program);
    options.setDefaults();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* option = options.find(a);
        if (option != nullptr && i + 1 < args.size()) {
            std::string error;
            if (!OptionTable::take(*option, args[++i], error)) {
                std::fprintf(stderr, "plughost extract: %s\n", error.c_str());
                return 2;
            }
        } else if (a.rfind("-", 0) != 0 && s.in.empty()) {
            s.in = a;
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (s.in.empty() || s.out.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    return 0;
}

// The track body: a program change, then the channel's note-ons and note-offs on channel 1.
struct ExtractedTrack {
    std::vector<uint8_t> bytes;
    long notes = 0;
    double lastSeconds = 0.0; // the time of the last note event
};

// False when the song's times pass what one track can hold.
bool extractTrack(const midi::SmfSong& song, int32_t channel, int32_t program,
                  ExtractedTrack& track) {
    std::vector<uint8_t>& bytes = track.bytes;
    putVlq(bytes, 0);
    bytes.insert(bytes.end(), {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}); // 1 000 000 us a quarter
    putVlq(bytes, 0);
    bytes.insert(bytes.end(), {0xC0, static_cast<uint8_t>(program)});
    uint64_t lastTick = 0;
    for (const midi::SmfEvent& e : song.events) {
        const midi::MidiMessage m(e.message);
        if (m.channel() != channel - 1 ||
            (m.type() != midi::MessageType::NoteOff && m.type() != midi::MessageType::NoteOn)) {
            continue;
        }
        // Times a track cannot reach are refused before they are converted.
        const double ticks = e.seconds * kDivision;
        const auto tick = ticks < 0x1p62 ? static_cast<uint64_t>(std::llround(ticks)) : 0;
        if (ticks >= 0x1p62 || !putDelta(bytes, tick - lastTick)) {
            return false;
        }
        lastTick = tick;
        bytes.insert(bytes.end(), {static_cast<uint8_t>(m.type()), static_cast<uint8_t>(m.key()),
                                   static_cast<uint8_t>(m.velocity())});
        track.notes += m.isNoteOn() ? 1 : 0;
        track.lastSeconds = e.seconds;
    }
    putVlq(bytes, 0);
    bytes.insert(bytes.end(), {0xFF, 0x2F, 0x00});
    return true;
}

// A format 0 file of the one track.
std::vector<uint8_t> smfFile(const std::vector<uint8_t>& track) {
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    file.push_back(static_cast<uint8_t>(kDivision >> 8));
    file.push_back(static_cast<uint8_t>(kDivision & 0xFF));
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putU32(file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    (void)kMicrosPerQuarter;
    return file;
}

// Writes the file to where the output goes, whole or not at all. 0, or 1 after the line on
// stderr.
int writeExtracted(const render::output::OutputTarget& where, const std::string& out,
                   const std::vector<uint8_t>& file) {
    std::string error;
    render::output::OutputFile target;
    if (!target.open(where, error)) {
        std::fprintf(stderr, "plughost extract: %s\n", error.c_str());
        return 1;
    }
    size_t done = 0;
    while (done < file.size()) {
        const ssize_t n = ::write(target.descriptor(), file.data() + done, file.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A full disk, a closed pipe, a quota: the line says which.
            std::fprintf(stderr, "plughost extract: cannot write %s: %s\n", out.c_str(),
                         n < 0 ? std::strerror(errno) : "the output took no bytes");
            return 1; // the temporary file goes with target
        }
        done += static_cast<size_t>(n);
    }
    if (!target.commit(error)) {
        std::fprintf(stderr, "plughost extract: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int runExtract(const std::vector<std::string>& args) {
    ExtractSettings s;
    if (const int usage = parseExtractArgs(args, s); usage != 0) {
        return usage;
    }
    std::string error;
    render::output::OutputTarget where;
    if (!render::output::resolveOutput(s.out, where, error) ||
        !render::output::outputsApart({&where}, {s.in}, error)) {
        std::fprintf(stderr, "plughost extract: %s\n", error.c_str());
        return 1;
    }
    midi::SmfSong song;
    if (!midi::readSmfFile(s.in, song, error)) {
        std::fprintf(stderr, "plughost extract: %s\n", error.c_str());
        return 1;
    }
    if (s.channel == 0) {
        midi::BusiestChannel busiest;
        for (const midi::SmfEvent& e : song.events) {
            busiest.count(e.message);
        }
        s.channel = busiest.channel();
    }
    ExtractedTrack track;
    if (!extractTrack(song, s.channel, s.program, track)) {
        std::fprintf(stderr, "plughost extract: %s lasts too long for one track of a MIDI file\n",
                     s.in.c_str());
        return 1;
    }
    if (const int failed = writeExtracted(where, s.out, smfFile(track.bytes)); failed != 0) {
        return failed;
    }
    // Standard output carries the file: the report goes to stderr.
    std::fprintf(where.standardOutput() ? stderr : stdout, "channel %d notes %ld seconds %.1f\n",
                 s.channel, track.notes, track.lastSeconds);
    return 0;
}

// What `plughost help extract` prints before the options.
constexpr const char* kAbout =
    "Writes one channel of a Standard MIDI File as a single-track file on channel 1: a program\n"
    "change at the start, then that channel's note-ons and note-offs at their times (1/32000 s\n"
    "ticks). Prints \"channel C notes K seconds S\" (on stderr when the file goes to standard\n"
    "output). The output appears whole or not at all; a FIFO or a device is written directly.\n"
    "An output that is the input is refused.\n";

std::string extractHelp() {
    std::string out;
    int32_t channel = 0;
    int32_t program = 0;
    return std::string(kAbout) + "\n" + extractOptions(out, channel, program).help();
}

const bool registered = registerCommand(
    {"extract", "extract IN.mid -o OUT.mid [--channel C] [--program P]   one channel, alone",
     runExtract, extractHelp()});

} // namespace
} // namespace plughost::cli
