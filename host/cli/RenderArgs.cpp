/*
 * Builds the render command's option table over one RenderArgs, so that parsing writes each value
 * straight into its field. parseRenderArgs sets the table's defaults, parses the arguments, and
 * then insists on an output file. renderHelp builds the same table over a RenderArgs it then
 * throws away, and puts the table's help between kAbout and kAfterOptions. Each entry holds the
 * address of a field of the RenderArgs it was built over, and the --sf2 handler captures that
 * RenderArgs by reference. A table must therefore never be used after its RenderArgs is gone,
 * which is why each call builds a fresh one.
 */
#include "host/cli/RenderArgs.h"

#include "host/cli/OptionTable.h"
#include "host/cli/VoiceOptions.h"
#include "host/effects/Chorus.h"

namespace plughost::cli {
namespace {

// Every option of the command, as the help lists them.
OptionTable renderOptions(RenderArgs& a) {
    // Every entry ties one option to one field of a through a pointer or a lambda that captures a
    // by reference. The table is only valid while a lives, and it is built anew for each parse or
    // help call.
    return OptionTable(
        20,
        {
            {"-o", "OUT.wav", text(), &a.out, "",
             "the WAV file to write (required); it appears whole or not at all; a FIFO or a "
             "device is written directly, - is standard output"},
            {"--sf2",
             "FILE",
             custom([&a](const std::string& v, std::string&) {
                 // Each --sf2 appends instead of replacing, so "--sf2 a.sf2 --sf2 b.sf2" leaves
                 // {a.sf2, b.sf2} in the order given, which is the order the stack is searched in.
                 // Every value is accepted here, and the error text is never set.
                 a.sf2.push_back(v);
                 return true;
             }),
             {},
             "",
             "the SoundFont; given again, a stack: each preset from the first file that has it "
             "(default: the demo's drum kit over the demo SoundFont, both made by the build)"},
            bankOption(a.bank),
            presetOption(a.preset),
            {"--midi", "FILE", text(), &a.midi, "",
             "Standard MIDI File (default: the built-in tune)"},
            {"--channel", "C", integer(1, 16), &a.channel, "",
             "render this MIDI channel alone, {range} (default: every channel)"},
            voicesOption(a.voices),
            interpOption(a.interp),
            {"--rate", "R", integer(8000, 192000), &a.rate, "44100",
             "sample rate, {range} (default {default})"},
            // The patch's work around the modules is per block: at 512 a song renders in 0.79 of
            // the time it takes at 128 (be_sharp with TimGM6mb: 1.38 s against 1.75 s; 1024:
            // 1.35 s), and the two renders agree (envelope correlation 1.000, level 0.0 dB).
            {"--block", "B", integer(1, 4096), &a.block, "512",
             "block size, {range} (default {default})"},
            releaseOption(a.release),
            muteFadeOption(a.muteFade),
            // The default puts General MIDI songs where fluidsynth's default gain puts them:
            // measured by scripts/bench-songs.sh, the median level difference of its 40 renders
            // (-0.4 dB at -7.2).
            {"--gain", "DB", number(-60.0, 40.0), &a.gainDb, "-6.8",
             "master gain on the mix, {range} (default {default}: General MIDI songs near "
             "fluidsynth's default level)"},
            // A render that long already fills gigabytes: 5.1 GB of float samples at 44100 Hz.
            {"--max-length", "SECONDS", maxLengthSeconds(), &a.maxLength, kDefaultMaxLength,
             "stop the render there, {range} (default {default}: four hours); before it starts, "
             "the WAV file at the longest the render can run must fit the free space of its "
             "file system and the 4 GB that a WAV header counts"},
            // A minute for the longest releases, and two seconds more.
            {"--tail", "SECONDS", number(0.0, 86400.0), &a.tail, "62",
             "after the song's last message, wait at most this long for every voice to fall "
             "silent (never less than --release plus 2 s), {range} (default {default}); a note "
             "still sounding then is cut with a 20 ms fade, and a warning says so"},
            {"--plot", "PNG", text(), &a.plot, "",
             "also draw the render as a picture (- for standard output)"},
            {"--velocity-filter", "", flag(), &a.velocityFilter, "",
             "soft notes close the filter by up to 2400 cents, as the SoundFont 2.04 default "
             "modulators have it (default: off, as fluidsynth plays them)"},
            // The effects' defaults make the songs of scripts/bench-songs.sh measure as
            // fluidsynth's default render (effects on) does: docs/general-midi.md.
            {"--no-reverb", "", flag(), &a.noReverb, "",
             "leave the reverb out (default: on, each voice sending to it as its zone and CC91 "
             "say)"},
            {"--reverb-room", "R", number(0.0, 1.0), &a.reverbRoom, "0.2",
             "the reverb's room size, {range} (default {default}): longer lines, longer decay"},
            {"--reverb-damp", "D", number(0.0, 1.0), &a.reverbDamp, "0",
             "how much faster the reverb's highs decay, {range} (default {default})"},
            {"--reverb-width", "W", number(0.0, 1.0), &a.reverbWidth, "0.5",
             "the reverb's stereo width, {range} (default {default})"},
            {"--reverb-level", "L", number(0.0, 1.0), &a.reverbLevel, "0.9",
             "the reverb's return level, {range} (default {default})"},
            {"--no-chorus", "", flag(), &a.noChorus, "",
             "leave the chorus out (default: on, each voice sending to it as its zone and CC93 "
             "say)"},
            {"--chorus-voices", "N", integer(0, effects::Chorus::kMostVoices), &a.chorusVoices, "3",
             "the chorus's copies of its bus, {range} (default {default})"},
            {"--chorus-depth", "MS", number(0.0, effects::Chorus::kMostDepthMs), &a.chorusDepth,
             "8", "how far each copy's delay sweeps, in ms, {range} (default {default})"},
            {"--chorus-rate", "HZ", number(0.0, effects::Chorus::kMostRateHz), &a.chorusRate, "0.3",
             "how fast the copies' delays sweep, {range} (default {default})"},
            {"--chorus-level", "L", number(0.0, 10.0), &a.chorusLevel, "2",
             "the chorus's return level, {range} (default {default})"},
            {"--pcm16", "", flag(), &a.pcm16, "",
             "16-bit PCM instead of 32-bit float; samples over full scale are clamped to it"},
            pluginsOption(a.plugins),
        });
}

// What `plughost help render` prints before and after the options.
constexpr const char* kAbout =
    "Renders a MIDI file (or the built-in tune) through the four plug-ins as a host patch runs\n"
    "them, one chain per channel that has notes: the polyphony control on the channel and\n"
    "MIDI-to-voltage voices, one for each zone of a note, each with a sample loader (on the\n"
    "zone's preset of a SoundFont the host makes from the song's presets, which follow the\n"
    "channel's bank select and program changes; channel 10: bank 128), a sample player and a\n"
    "voice mute; then reverb and chorus on send buses. The voices play as a General MIDI\n"
    "synthesizer's do: how presets are chosen and fall back, what the controllers and the\n"
    "SoundFont's zones and modulators do, and what is left out are in docs/general-midi.md.\n"
    "Inputs must be regular files; each SoundFont smaller than 2 GB (the loader's file size\n"
    "holds 32 bits).\n"
    "Writes a stereo WAV file that lasts to the end of the song's longest track,\n"
    "then until every voice has fallen silent (at most --tail after its last message), and\n"
    "prints each channel with its presets.\n";
// Printed after the option list; it describes the output side of a run: the summary line, refused
// outputs, and exit statuses.
constexpr const char* kAfterOptions =
    "The summary line gives the peak and the number of samples over full scale; when there are\n"
    "any, a warning line on stderr says so.\n"
    "An output that is an input or the other output is refused. When an output is standard\n"
    "output, the channel lines and the summary go to stderr.\n"
    "Exit status: 0 done, 1 an error (one line on stderr), 2 a misused command line, 128 + N\n"
    "ended by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE), temporary files removed.\n";

} // namespace

// The order matters: defaults, then the arguments, then the check for required values. Only the
// first problem is reported, as one line in error.
bool parseRenderArgs(const std::vector<std::string>& args, RenderArgs& a, std::string& error) {
    // Built over a itself, so a successful parse leaves every value directly in a's fields.
    const OptionTable table = renderOptions(a);
    // Defaults go in before parsing, so options that are given replace them and options that are
    // not keep them. For example, with no --rate, rate stays 44100 and block stays 512, not the
    // struct's zeros.
    table.setDefaults();
    if (!table.parse(args, error)) {
        return false;
    }
    // -o has an empty default, so this is the only place that enforces it. For example, {"--midi",
    // "song.mid"} parses but stops here with false. "-" passes because it is not empty.
    if (a.out.empty()) {
        error = "no output file given (-o OUT.wav)";
        return false;
    }
    return true;
}

std::string renderHelp() {
    // The table needs fields to point at even though help only prints its text, so a local
    // RenderArgs serves and is discarded.
    RenderArgs unused;
    // Layout: the about text, a blank line, the option list, two newlines, then the closing text.
    return std::string(kAbout) + "\n" + renderOptions(unused).help() + "\n\n" + kAfterOptions;
}

} // namespace plughost::cli
