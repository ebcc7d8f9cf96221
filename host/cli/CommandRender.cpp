// plughost render [--sf2 FILE] [--bank B] [--preset P] [--midi FILE] [--channel C] [--voices N]
//                 [--interp 0|1|4|8] [--rate R] [--block B] [--release SECONDS] [--mute-fade MS]
//                 [--gain DB] [--max-length SECONDS] [--plot PNG] [--pcm16] [--plugins DIR]
//                 -o OUT.wav
// Renders a MIDI file (or the built-in tune) through the modules, as a patch in the host runs
// them, one chain per channel that has notes: a "QO Sample Loader" whose bank and preset follow
// the channel's bank select and program changes (host/render/ChannelPlan.h), the polyphony control
// "Polyphony_Glide_NoteMod_JQ2010" (Max Polyphony N, Polyphony Active ON) on the channel, N + 8
// MIDI-to-voltage voices with an amplitude envelope each, and per voice a "QO Sample Player" and
// a "Mute_Voice_Control_ID_JQ2008" whose level multiplies the voice. The mix of every chain is
// written as a stereo WAV file (32-bit float, or 16-bit with --pcm16); --plot draws it into a PNG.
//
// Defaults: the demo SoundFont the build made, the built-in tune, every channel with notes, the
// presets the song selects (channel 10: bank 128). --channel renders one channel; --bank and
// --preset force one preset on every channel. The render stops at --max-length (four hours by
// default), saying so. Output files appear whole or not at all; a FIFO, a character device or
// "-" (standard output) is written directly (host/render/output/OutputTarget.h). Errors: one line
// on stderr and exit status 1 (2 for a misused command line); a file in which no preset is found
// is one, and so are an output that is an input or another output, and a WAV file that cannot
// fit the free space of its file system or the sizes of a WAV header. A preset the file lacks falls
// back (or, forced, renders silence) with a warning. An interrupt removes the temporary files and
// exits with 128 + the signal's number.
#include "host/cli/ArgumentText.h"
#include "host/cli/Command.h"
#include "host/midi/SmfReader.h"
#include "host/render/ChannelPlan.h"
#include "host/render/DemoTune.h"
#include "host/render/PluginPaths.h"
#include "host/render/Render.h"
#include "host/render/SoundfontPresets.h"
#include "host/render/output/OutputFile.h"
#include "host/render/output/OutputTarget.h"
#include "host/render/output/Plot.h"
#include "host/render/output/WavWriter.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace plughost {
namespace {

constexpr double kDefaultGainDb = -7.2;
// A render that long already fills gigabytes: 5.1 GB of float samples at 44100 Hz.
constexpr double kDefaultMaxLengthSeconds = 4 * 3600.0;

struct RenderArgs {
    std::string sf2;
    std::string midi;
    std::string out;
    std::string plot;
    std::string plugins;
    int32_t bank = -1; // -1 (with preset -1): the presets the song selects
    int32_t preset = -1;
    int32_t channel = 0; // 0: every channel with notes
    int32_t voices = 8;
    int32_t interp = 1;
    int32_t rate = 44100;
    int32_t block = 128;
    double release = -1.0; // the SoundFont's (0.2 s where no zone gives one)
    double muteFade = 5.0;
    // Puts General MIDI songs where fluidsynth's default gain puts them: measured by
    // scripts/bench-songs.sh, the median level difference of its six renders.
    double gainDb = kDefaultGainDb;
    double maxLength = kDefaultMaxLengthSeconds;
    bool pcm16 = false;
};

bool parseArgs(const std::vector<std::string>& args, RenderArgs& a, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--pcm16") {
            a.pcm16 = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = name + (name.rfind("-", 0) == 0 ? " needs a value" : ": unexpected argument");
            return false;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (name == "-o") {
            a.out = v;
        } else if (name == "--sf2") {
            a.sf2 = v;
        } else if (name == "--midi") {
            a.midi = v;
        } else if (name == "--plot") {
            a.plot = v;
        } else if (name == "--plugins") {
            a.plugins = v;
        } else if (name == "--bank") {
            ok = intOption(name, v, 0, 65535, a.bank, error);
        } else if (name == "--preset") {
            ok = intOption(name, v, 0, 65535, a.preset, error);
        } else if (name == "--channel") {
            ok = intOption(name, v, 1, 16, a.channel, error);
        } else if (name == "--voices") {
            ok = intOption(name, v, 1, 32, a.voices, error);
        } else if (name == "--interp") {
            ok = (v == "0" || v == "1" || v == "4" || v == "8") && parseInt(v, 0, 8, a.interp);
            if (!ok) {
                error = valueError(name, v, "one of 0, 1, 4, 8");
            }
        } else if (name == "--rate") {
            ok = intOption(name, v, 8000, 192000, a.rate, error);
        } else if (name == "--block") {
            ok = intOption(name, v, 1, 4096, a.block, error);
        } else if (name == "--release") {
            ok = numberOption(name, v, 0.0, 60.0, a.release, error);
        } else if (name == "--mute-fade") {
            ok = numberOption(name, v, 0.0, 10000.0, a.muteFade, error);
        } else if (name == "--gain") {
            ok = numberOption(name, v, -60.0, 40.0, a.gainDb, error);
        } else if (name == "--max-length") {
            ok = numberOption(name, v, 1.0, 1e9, a.maxLength, error);
        } else {
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            return false;
        }
    }
    if (a.out.empty()) {
        error = "no output file given (-o OUT.wav)";
        return false;
    }
    return true;
}

// A progress bar on stderr, redrawn when the shown percentage changes.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}
    void show(double fraction) {
        if (!enabled_) {
            return;
        }
        const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        if (percent == shown_) {
            return;
        }
        shown_ = percent;
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled,
                     "########################################", 40 - filled,
                     "                                        ", percent);
        std::fflush(stderr);
    }
    void finish() {
        if (enabled_ && shown_ >= 0) {
            std::fprintf(stderr, "\r%60s\r", "");
        }
    }

private:
    bool enabled_;
    int shown_ = -1;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "plughost render: %s\n", message.c_str());
    return 1;
}

// Where the song ends: its longest track's end, or its last message.
double songSeconds(const patch::RenderOptions& o) {
    double end = o.songEndSeconds;
    for (const patch::SongMessage& m : o.song) {
        end = std::max(end, m.seconds);
    }
    return end;
}

std::string bytesText(uint64_t bytes) {
    char text[32];
    if (bytes >= 1000000000ull) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

// Refuses a render whose WAV file, at the longest the render can run, cannot be written: more than
// the free space of the file system that will hold it, or more than the sizes in a WAV header can
// count. A FIFO, a device or a pipe is not sized, and a stream's header gives no size.
bool fitsTarget(const patch::OutputTarget& target, const patch::RenderOptions& o, bool pcm16,
                std::string& error) {
    const int64_t available = patch::freeBytesFor(target);
    if (available < 0) {
        return true;
    }
    const uint64_t frames = patch::renderFramesAtMost(o);
    const uint64_t needed = patch::WavWriter::fileBytes(frames, pcm16);
    const bool fitsFreeSpace = needed <= static_cast<uint64_t>(available);
    if (fitsFreeSpace && needed <= patch::WavWriter::kMaxFileBytes) {
        return true;
    }
    char length[96];
    std::snprintf(length, sizeof length, "%.1f s at %d Hz, %s",
                  static_cast<double>(frames) / o.sampleRate, o.sampleRate,
                  pcm16 ? "16-bit" : "32-bit float");
    error =
        target.named + " needs up to " + bytesText(needed) + " (" + length + ") and " +
        (fitsFreeSpace ? "a WAV file holds at most " + bytesText(patch::WavWriter::kMaxFileBytes) +
                             "; lower --max-length or --rate, or use --pcm16"
                       : "its file system has " + bytesText(static_cast<uint64_t>(available)) +
                             " free; free some space or lower --max-length");
    return false;
}

int runRender(const std::vector<std::string>& args) {
    const auto started = std::chrono::steady_clock::now();
    RenderArgs a;
    std::string error;
    if (!parseArgs(args, a, error)) {
        std::fprintf(stderr, "plughost render: %s\n", error.c_str());
        return 2;
    }

    // The SoundFont: a regular file, small enough for the loader, and a SoundFont; its presets
    // give the default and the check.
    std::string sf2 = a.sf2.empty() ? patch::sharedFileBesideExecutable("demo.sf2") : a.sf2;
    std::vector<patch::SoundfontPreset> presets;
    std::string why;
    const patch::PresetReadStatus read = patch::readSoundfontPresets(sf2, presets, why);
    std::error_code ec;
    sf2 = std::filesystem::absolute(sf2, ec).lexically_normal().string();
    switch (read) {
    case patch::PresetReadStatus::CannotOpen:
        return fail("cannot open SoundFont " + (a.sf2.empty() ? sf2 : a.sf2) + ": " + why);
    case patch::PresetReadStatus::TooLargeForLoader:
        return fail("SoundFont " + sf2 + " is " + why);
    case patch::PresetReadStatus::NotSoundfont:
        return fail(sf2 + " is not a SoundFont 2 file");
    case patch::PresetReadStatus::Ok:
        break;
    }
    if (presets.empty()) {
        return fail(sf2 + " holds no presets");
    }

    patch::RenderOptions o;
    if (a.midi.empty()) {
        o.song = patch::demoTune();
    } else {
        midi::SmfSong song;
        if (!midi::readSmfFile(a.midi, song, error)) {
            return fail(error.find(a.midi) == std::string::npos ? a.midi + ": " + error : error);
        }
        for (const midi::SmfEvent& e : song.events) {
            o.song.push_back({e.seconds, e.message});
        }
        o.songEndSeconds = song.endSeconds;
    }

    o.soundfont = sf2;
    patch::ChannelPlanOptions planning;
    planning.onlyChannel = a.channel;
    if (a.bank >= 0 || a.preset >= 0) {
        // One preset forced on every channel; the one not given comes from the file's first.
        planning.forced = patch::PresetChoice{a.bank >= 0 ? a.bank : presets[0].bank,
                                              a.preset >= 0 ? a.preset : presets[0].preset};
    }
    std::vector<std::string> warnings;
    o.channels = patch::planChannels(o.song, presets, planning, warnings);
    for (const std::string& w : warnings) {
        std::fprintf(stderr, "plughost render: warning: %s has %s\n", sf2.c_str(), w.c_str());
    }
    if (o.channels.empty()) {
        return fail((a.midi.empty() ? std::string("the tune") : a.midi) +
                    " has no notes to render");
    }
    o.voices = a.voices;
    o.interpolation = a.interp;
    o.sampleRate = a.rate;
    o.blockSize = a.block;
    if (a.release >= 0.0) {
        o.releaseSeconds = a.release;
        o.releaseForced = true;
    }
    o.muteFadeMs = a.muteFade;
    o.gainDb = a.gainDb;
    o.pluginFolder = a.plugins.empty() ? patch::executableFolder() + "/../plugins" : a.plugins;
    o.maxSeconds = a.maxLength;

    // The outputs are claimed before any work: where each goes, that none is an input or the
    // other output, that the WAV file fits.
    patch::OutputTarget wavTarget;
    patch::OutputTarget pngTarget;
    if (!patch::resolveOutput(a.out, wavTarget, error) ||
        (!a.plot.empty() && !patch::resolveOutput(a.plot, pngTarget, error))) {
        return fail(error);
    }
    std::vector<const patch::OutputTarget*> targets{&wavTarget};
    if (!a.plot.empty()) {
        targets.push_back(&pngTarget);
    }
    std::vector<std::string> inputs{a.sf2.empty() ? sf2 : a.sf2}; // the name as given
    if (!a.midi.empty()) {
        inputs.push_back(a.midi);
    }
    if (!patch::outputsApart(targets, inputs, error) || !fitsTarget(wavTarget, o, a.pcm16, error)) {
        return fail(error);
    }
    patch::OutputFile wav;
    patch::OutputFile png;
    if (!wav.open(wavTarget, error) || (!a.plot.empty() && !png.open(pngTarget, error))) {
        return fail(error);
    }
    // Standard output carries a file: the report goes to stderr.
    FILE* report = wavTarget.standardOutput() || pngTarget.standardOutput() ? stderr : stdout;

    patch::WavWriter writer;
    if (!writer.open(wav.descriptor(), o.sampleRate, a.pcm16, error)) {
        return fail(a.out + ": " + error);
    }
    // The picture is drawn from summaries kept while the render runs, never from the whole song.
    std::optional<patch::PlotRecorder> plot;
    if (!a.plot.empty()) {
        plot.emplace(o.sampleRate);
    }
    o.sink = [&writer, &plot](std::span<const float> block) {
        writer.write(block);
        if (plot) {
            plot->add(block);
        }
    };

    ProgressBar bar(::isatty(STDERR_FILENO) != 0);
    o.progress = [&bar](double fraction) { bar.show(fraction); };
    patch::RenderResult result;
    const bool rendered = patch::render(o, result, error);
    bar.finish();
    if (!rendered) {
        return fail(error);
    }
    if (!writer.close(error)) {
        return fail(a.out + ": " + error);
    }
    if (!a.plot.empty() && !plot->write(png.descriptor(), error)) {
        return fail(a.plot + ": " + error);
    }
    if (!wav.commit(error) || (!a.plot.empty() && !png.commit(error))) {
        return fail(error);
    }
    if (result.stoppedAtMaximum) {
        const double songEnd = songSeconds(o);
        char why[96];
        if (songEnd > a.maxLength) {
            std::snprintf(why, sizeof why, "before the song's end at %.1f s", songEnd);
        } else {
            std::snprintf(why, sizeof why, "before every voice had fallen silent");
        }
        std::fprintf(stderr,
                     "plughost render: warning: stopped at the maximum length, %g s, %s "
                     "(--max-length to change it)\n",
                     a.maxLength, why);
    }

    const float peak = result.peak;
    const double seconds = static_cast<double>(result.frames) / o.sampleRate;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char peakText[32];
    if (peak > 0.0f) {
        std::snprintf(peakText, sizeof peakText, "%.1f", 20.0 * std::log10(peak));
    } else {
        std::snprintf(peakText, sizeof peakText, "-inf");
    }
    const auto over = static_cast<long long>(result.overFullScale);
    if (over > 0) {
        // Never clipped silently: a float file keeps the samples as they are, a 16-bit file
        // clamps them.
        std::fprintf(stderr,
                     "plughost render: warning: %lld samples over full scale%s (peak %s dBFS); "
                     "lower the level with --gain\n",
                     over, a.pcm16 ? " were clamped to it in the 16-bit file" : "", peakText);
    }
    // Each channel with the presets it played and its notes, then the summary line.
    for (size_t i = 0; i < result.channels.size(); ++i) {
        const patch::ChannelResult& c = result.channels[i];
        std::string line = "ch " + std::to_string(c.channel) + ":";
        const auto& changes = o.channels[i].presets;
        for (size_t k = 0; k < changes.size(); ++k) {
            const patch::PresetChoice& p = changes[k].preset;
            line += (k == 0 ? " " : ", ") + std::to_string(p.bank) + ":" +
                    std::to_string(p.preset) + " " + patch::presetName(presets, p);
        }
        std::fprintf(report, "%s, %lld notes\n", line.c_str(), static_cast<long long>(c.notes));
    }
    std::fprintf(report,
                 "rendered %.1f s in %.2f s (%.1f\u00d7 real time), peak %s dBFS, over full "
                 "scale %lld, notes %lld, max voices %d, stolen %lld\n",
                 seconds, took, took > 0.0 ? seconds / took : 0.0, peakText, over,
                 static_cast<long long>(result.notes), result.maxVoices,
                 static_cast<long long>(result.stolen));
    return 0;
}

const bool registered = registerCommand(
    {"render",
     "render [--sf2 FILE] [--bank B] [--preset P] [--midi FILE] [--channel C] [--voices N] "
     "[--interp 0|1|4|8] [--rate R] [--block B] [--release SECONDS] [--mute-fade MS] "
     "[--gain DB] [--max-length SECONDS] [--plot PNG] [--pcm16] [--plugins DIR] -o OUT.wav",
     runRender,
     "Renders a MIDI file (or the built-in tune) through the four plug-ins as a host patch runs\n"
     "them, one chain per channel that has notes: a sample loader following the channel's bank\n"
     "select (CC0) and program changes (channel 10: bank 128), the polyphony control on the\n"
     "channel, MIDI-to-voltage voices, a sample player and a voice mute per voice. A preset the\n"
     "SoundFont lacks falls back to bank 0 with the same program (percussion: 128:0), said once\n"
     "on stderr; a preset is what the loader selects with its numbers (the preset's low 8 bits,\n"
     "the bank's low 16 bits, each as a signed number). Inputs must be regular files; the\n"
     "SoundFont smaller than 2 GB (the loader's file size holds 32 bits).\n"
     "Writes a stereo WAV file that lasts to the end of the song's longest track,\n"
     "then until every voice has fallen silent, and prints each channel with its presets.\n"
     "\n"
     "  -o OUT.wav          the WAV file to write (required); it appears whole or not at all;\n"
     "                      a FIFO or a device is written directly, - is standard output\n"
     "  --sf2 FILE          the SoundFont (default: the demo SoundFont the build made)\n"
     "  --bank B            force this bank on every channel, 0 to 65535 (with --preset alone:\n"
     "                      the file's first preset's bank)\n"
     "  --preset P          force this preset on every channel, 0 to 65535 (with --bank alone:\n"
     "                      the file's first preset's number)\n"
     "  --midi FILE         Standard MIDI File (default: the built-in tune)\n"
     "  --channel C         render this MIDI channel alone, 1 to 16 (default: every channel)\n"
     "  --voices N          Max Polyphony per channel, 1 to 32 (default 8); the host adds 8\n"
     "                      voices\n"
     "  --interp K          interpolation: 0 none, 1 linear, 4 cubic, 8 sinc (default 1)\n"
     "  --rate R            sample rate, 8000 to 192000 (default 44100)\n"
     "  --block B           block size, 1 to 4096 (default 128)\n"
     "  --release SECONDS   release every voice over this time, 0 to 60 (default: each note's\n"
     "                      SoundFont volume envelope)\n"
     "  --mute-fade MS      the voice mute's fade, 0 to 10000 (default 5)\n"
     "  --gain DB           master gain on the mix, -60 to 40 (default -7.2: General MIDI\n"
     "                      songs near fluidsynth's default level)\n"
     "  --max-length SECONDS\n"
     "                      stop the render there, 1 to 1000000000 (default 14400: four\n"
     "                      hours); before it starts, the WAV file at the longest the render\n"
     "                      can run must fit the free space of its file system and the 4 GB\n"
     "                      that a WAV header counts\n"
     "  --plot PNG          also draw the render as a picture (- for standard output)\n"
     "  --pcm16             16-bit PCM instead of 32-bit float; samples over full scale are\n"
     "                      clamped to it\n"
     "  --plugins DIR       where the plug-ins are (default: ../plugins beside plughost)\n"
     "\n"
     "\n"
     "The summary line gives the peak and the number of samples over full scale; when there are\n"
     "any, a warning line on stderr says so.\n"
     "An output that is an input or the other output is refused. When an output is standard\n"
     "output, the channel lines and the summary go to stderr.\n"
     "Exit status: 0 done, 1 an error (one line on stderr), 2 a misused command line, 128 + N\n"
     "ended by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE), temporary files removed.\n"});

} // namespace
} // namespace plughost
