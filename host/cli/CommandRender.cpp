// plughost render [OPTIONS] -o OUT.wav (the options: host/cli/RenderArgs.cpp)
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
// --preset force one preset on every channel. The render stops at --max-length, saying so. Output
// files appear whole or not at all; a FIFO, a character device or "-" (standard output) is
// written directly (host/render/output/OutputTarget.h). Errors: one line on stderr and exit
// status 1 (2 for a misused command line); a file in which no preset is found is one, and so are
// an output that is an input or another output, and a WAV file that cannot fit the free space of
// its file system or the sizes of a WAV header. A preset the file lacks falls back (or, forced,
// renders silence) with a warning; so does a preset whose zones reach no sample (silence). An
// interrupt removes the temporary files and exits with 128 + the signal's number.
//
// runRender goes in stages: parse the command line, read the inputs (SoundFont, song, the plan of
// channels), claim the outputs, render into them, report.
#include "host/cli/Command.h"
#include "host/cli/RenderArgs.h"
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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace plughost::cli {
namespace {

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

// When the song's last message comes.
double lastMessageSeconds(const render::RenderOptions& o) {
    double last = 0.0;
    for (const render::SongMessage& m : o.song) {
        last = std::max(last, m.seconds);
    }
    return last;
}

// Where the song ends: its longest track's end, or its last message.
double songSeconds(const render::RenderOptions& o) {
    return std::max(o.songEndSeconds, lastMessageSeconds(o));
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
bool fitsTarget(const render::output::OutputTarget& target, const render::RenderOptions& o,
                bool pcm16, std::string& error) {
    const int64_t available = render::output::freeBytesFor(target);
    if (available < 0) {
        return true;
    }
    const uint64_t frames = render::renderFramesAtMost(o);
    const uint64_t needed = render::output::WavWriter::fileBytes(frames, pcm16);
    const bool fitsFreeSpace = needed <= static_cast<uint64_t>(available);
    if (fitsFreeSpace && needed <= render::output::WavWriter::kMaxFileBytes) {
        return true;
    }
    char length[96];
    std::snprintf(length, sizeof length, "%.1f s at %d Hz, %s",
                  static_cast<double>(frames) / o.sampleRate, o.sampleRate,
                  pcm16 ? "16-bit" : "32-bit float");
    error = target.named + " needs up to " + bytesText(needed) + " (" + length + ") and " +
            (fitsFreeSpace ? "a WAV file holds at most " +
                                 bytesText(render::output::WavWriter::kMaxFileBytes) +
                                 "; lower --max-length or --rate, or use --pcm16"
                           : "its file system has " + bytesText(static_cast<uint64_t>(available)) +
                                 " free; free some space or lower --max-length");
    return false;
}

// What the render reads: the SoundFont's presets, the song and the plan of its channels.
struct RenderInputs {
    std::vector<std::string> sf2;                 // the stack of SoundFonts, as absolute paths
    std::vector<render::SoundfontPreset> presets; // of the stack (render::stackPresets)
    render::RenderOptions options;
};

// One SoundFont of the stack: a regular file, small enough for the loader, and a SoundFont with
// presets. `given`: its name as the command line gave it; path becomes the absolute path.
bool readOneSoundfont(const std::string& given, std::string& path,
                      std::vector<render::SoundfontPreset>& presets, std::string& error) {
    std::string why;
    const render::PresetReadStatus read = render::readSoundfontPresets(path, presets, why);
    std::error_code ec;
    path = std::filesystem::absolute(path, ec).lexically_normal().string();
    switch (read) {
    case render::PresetReadStatus::CannotOpen:
        error = "cannot open SoundFont " + (given.empty() ? path : given) + ": " + why;
        return false;
    case render::PresetReadStatus::TooLargeForLoader:
        error = "SoundFont " + path + " is " + why;
        return false;
    case render::PresetReadStatus::NotSoundfont:
        error = path + " is not a SoundFont 2 file";
        return false;
    case render::PresetReadStatus::Ok:
        break;
    }
    if (presets.empty()) {
        error = path + " holds no presets";
        return false;
    }
    return true;
}

// The stack of SoundFonts (--sf2, given once or more; the demo's stack without it): their presets
// give the defaults and the checks, each preset from the first file that has it.
bool readSoundfont(const RenderArgs& a, RenderInputs& in, std::string& error) {
    std::vector<std::string> given = a.sf2;
    if (given.empty()) {
        for (const char* demo : render::kDemoStack) {
            in.sf2.push_back(render::sharedFileBesideExecutable(demo));
            given.emplace_back();
        }
    } else {
        in.sf2 = a.sf2;
    }
    std::vector<std::vector<render::SoundfontPreset>> files(in.sf2.size());
    for (size_t f = 0; f < in.sf2.size(); ++f) {
        if (!readOneSoundfont(given[f], in.sf2[f], files[f], error)) {
            return false;
        }
    }
    in.presets = render::stackPresets(files);
    return true;
}

// The song (the MIDI file or the built-in tune) and the presets each channel plays when; a
// preset the SoundFont lacks is a warning on stderr.
bool readSong(const RenderArgs& a, RenderInputs& in, std::string& error) {
    render::RenderOptions& o = in.options;
    if (a.midi.empty()) {
        o.song = render::demoTune();
    } else {
        midi::SmfSong song;
        if (!midi::readSmfFile(a.midi, song, error)) {
            error = error.find(a.midi) == std::string::npos ? a.midi + ": " + error : error;
            return false;
        }
        for (const midi::SmfEvent& e : song.events) {
            o.song.push_back({e.seconds, e.message});
        }
        for (const midi::SmfSystemExclusive& x : song.systemExclusive) {
            const midi::SongWideMessage m = midi::readSystemExclusive(x.bytes);
            if (m.kind != midi::SongWideMessage::Kind::Other &&
                m.kind != midi::SongWideMessage::Kind::BadChecksum) {
                o.songWide.push_back({x.seconds, m});
            }
        }
        o.songEndSeconds = song.endSeconds;
    }
    render::ChannelPlanOptions planning;
    planning.onlyChannel = a.channel;
    planning.songWide = o.songWide;
    if (a.bank >= 0 || a.preset >= 0) {
        // One preset forced on every channel; the one not given comes from the file's first.
        planning.forced = render::PresetChoice{a.bank >= 0 ? a.bank : in.presets[0].bank,
                                               a.preset >= 0 ? a.preset : in.presets[0].preset};
    }
    std::vector<std::string> warnings;
    std::vector<render::PresetData> data(in.sf2.size());
    for (size_t f = 0; f < in.sf2.size(); ++f) {
        planning.data.push_back(render::readPresetData(in.sf2[f], data[f]) ? &data[f] : nullptr);
    }
    o.channels = render::planChannels(o.song, in.presets, planning, warnings);
    const std::vector<std::string> silent =
        render::silentPresets(o.channels, in.presets, planning.data);
    warnings.insert(warnings.end(), silent.begin(), silent.end());
    // Each preset plays from the first file of the stack that has it.
    for (render::ChannelPlan& plan : o.channels) {
        for (render::PresetChange& change : plan.presets) {
            const render::SoundfontPreset* p =
                render::loaderSelection(in.presets, change.preset.bank, change.preset.preset);
            change.file = p != nullptr ? p->file : 0;
        }
    }
    const std::string stack = render::stackName(in.sf2);
    for (const std::string& w : warnings) {
        std::fprintf(stderr, "plughost render: warning: %s %s %s\n", stack.c_str(),
                     in.sf2.size() > 1 ? "have" : "has", w.c_str());
    }
    if (o.channels.empty()) {
        error = (a.midi.empty() ? std::string("the tune") : a.midi) + " has no notes to render";
        return false;
    }
    return true;
}

// The rest of what the render is told: the command line's settings.
void applySettings(const RenderArgs& a, RenderInputs& in) {
    render::RenderOptions& o = in.options;
    o.soundfonts = in.sf2;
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
    o.velocityToCutoff = a.velocityFilter;
    if (!a.noReverb) {
        o.reverb =
            effects::ReverbSettings{a.reverbRoom, a.reverbDamp, a.reverbWidth, a.reverbLevel};
    }
    if (!a.noChorus) {
        o.chorus =
            effects::ChorusSettings{a.chorusVoices, a.chorusDepth, a.chorusRate, a.chorusLevel};
    }
    o.pluginFolder = a.plugins.empty() ? render::executableFolder() + "/../plugins" : a.plugins;
    o.maxSeconds = a.maxLength;
    o.tailSeconds = a.tail;
}

// Where the render's files go.
struct RenderOutputs {
    render::output::OutputTarget wavTarget;
    render::output::OutputTarget pngTarget;
    render::output::OutputFile wav;
    render::output::OutputFile png;
    FILE* report = stdout; // for the channel lines and the summary
};

// The outputs are claimed before any work: where each goes, that none is an input or the other
// output, that the WAV file fits.
bool claimOutputs(const RenderArgs& a, const RenderInputs& in, RenderOutputs& out,
                  std::string& error) {
    if (!render::output::resolveOutput(a.out, out.wavTarget, error) ||
        (!a.plot.empty() && !render::output::resolveOutput(a.plot, out.pngTarget, error))) {
        return false;
    }
    std::vector<const render::output::OutputTarget*> targets{&out.wavTarget};
    if (!a.plot.empty()) {
        targets.push_back(&out.pngTarget);
    }
    std::vector<std::string> inputs = a.sf2.empty() ? in.sf2 : a.sf2; // the names as given
    if (!a.midi.empty()) {
        inputs.push_back(a.midi);
    }
    if (!render::output::outputsApart(targets, inputs, error) ||
        !fitsTarget(out.wavTarget, in.options, a.pcm16, error)) {
        return false;
    }
    if (!out.wav.open(out.wavTarget, error) ||
        (!a.plot.empty() && !out.png.open(out.pngTarget, error))) {
        return false;
    }
    // Standard output carries a file: the report goes to stderr.
    out.report = out.wavTarget.standardOutput() || out.pngTarget.standardOutput() ? stderr : stdout;
    return true;
}

// Renders into the claimed outputs, with a progress bar on a terminal, and makes them whole.
bool renderInto(const RenderArgs& a, render::RenderOptions& o, RenderOutputs& out,
                render::RenderResult& result, std::string& error) {
    render::output::WavWriter writer;
    if (!writer.open(out.wav.descriptor(), o.sampleRate, a.pcm16, error)) {
        error = a.out + ": " + error;
        return false;
    }
    // The picture is drawn from summaries kept while the render runs, never from the whole song.
    std::optional<render::output::PlotRecorder> plot;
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
    const bool rendered = render::render(o, result, error);
    bar.finish();
    o.sink = nullptr; // both refer to this stage's writer, plot and bar
    o.progress = nullptr;
    if (!rendered) {
        return false;
    }
    if (!writer.close(error)) {
        error = a.out + ": " + error;
        return false;
    }
    if (!a.plot.empty() && !plot->write(out.png.descriptor(), error)) {
        error = a.plot + ": " + error;
        return false;
    }
    return out.wav.commit(error) && (a.plot.empty() || out.png.commit(error));
}

std::string peakText(float peak) {
    char text[32];
    if (peak > 0.0f) {
        std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(peak));
    } else {
        std::snprintf(text, sizeof text, "-inf");
    }
    return text;
}

// The warnings of a render that ran: cut short at the maximum length, samples over full scale,
// samples the mix had to repair.
void warn(const RenderArgs& a, const render::RenderOptions& o, const render::RenderResult& result) {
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
    if (!result.warning.empty()) {
        std::fprintf(stderr, "plughost render: warning: %s\n", result.warning.c_str());
    }
    if (result.stoppedAtTail) {
        const double last = lastMessageSeconds(o);
        const double end = static_cast<double>(result.frames) / o.sampleRate;
        std::fprintf(stderr,
                     "plughost render: warning: stopped at %.1f s, %.1f s after the song's last "
                     "message, while notes still sounded; faded out over the last %g ms (--tail "
                     "to wait longer)\n",
                     end, end - last, render::kCutFadeSeconds * 1000.0);
    }
    if (result.overFullScale > 0) {
        // Never clipped silently: a float file keeps the samples as they are, a 16-bit file
        // clamps them.
        std::fprintf(stderr,
                     "plughost render: warning: %lld samples over full scale%s (peak %s dBFS); "
                     "lower the level with --gain\n",
                     static_cast<long long>(result.overFullScale),
                     a.pcm16 ? " were clamped to it in the 16-bit file" : "",
                     peakText(result.peak).c_str());
    }
    if (result.repaired > 0) {
        std::fprintf(stderr,
                     "plughost render: warning: %lld samples held a value that is not finite; "
                     "the mix left it out of them\n",
                     static_cast<long long>(result.repaired));
    }
}

// Each channel with the presets it played and its notes, then the summary line.
void report(const RenderInputs& in, const render::RenderResult& result, FILE* out, double took) {
    for (size_t i = 0; i < result.channels.size(); ++i) {
        const render::ChannelResult& c = result.channels[i];
        const std::string presets = render::presetsText(in.presets, in.options.channels[i].presets);
        std::fprintf(out, "ch %d: %s, %lld notes\n", c.channel, presets.c_str(),
                     static_cast<long long>(c.notes));
    }
    const double seconds = static_cast<double>(result.frames) / in.options.sampleRate;
    // A render that had to repair samples says how many at the end; any other keeps the line.
    const std::string repaired =
        result.repaired > 0 ? ", repaired " + std::to_string(result.repaired) : "";
    std::fprintf(out,
                 "rendered %.1f s in %.2f s (%.1f\u00d7 real time), peak %s dBFS, over full "
                 "scale %lld, notes %lld, max voices %d, stolen %lld%s\n",
                 seconds, took, took > 0.0 ? seconds / took : 0.0, peakText(result.peak).c_str(),
                 static_cast<long long>(result.overFullScale), static_cast<long long>(result.notes),
                 result.maxVoices, static_cast<long long>(result.stolen), repaired.c_str());
}

int runRender(const std::vector<std::string>& args) {
    const auto started = std::chrono::steady_clock::now();
    RenderArgs a;
    std::string error;
    if (!parseRenderArgs(args, a, error)) {
        std::fprintf(stderr, "plughost render: %s\n", error.c_str());
        return 2;
    }
    RenderInputs in;
    if (!readSoundfont(a, in, error) || !readSong(a, in, error)) {
        return fail(error);
    }
    applySettings(a, in);
    RenderOutputs out;
    if (!claimOutputs(a, in, out, error)) {
        return fail(error);
    }
    render::RenderResult result;
    if (!renderInto(a, in.options, out, result, error)) {
        return fail(error);
    }
    warn(a, in.options, result);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report(in, result, out.report, took);
    return 0;
}

const bool registered = registerCommand(
    {"render",
     "render [--sf2 FILE]... [--bank B] [--preset P] [--midi FILE] [--channel C] [--voices N] "
     "[--interp 0|1|4|8] [--rate R] [--block B] [--release SECONDS] [--mute-fade MS] "
     "[--gain DB] [--max-length SECONDS] [--tail SECONDS] [--plot PNG] [--velocity-filter] "
     "[--no-reverb] [--reverb-room|-damp|-width|-level X] [--no-chorus] "
     "[--chorus-voices|-depth|-rate|-level X] [--pcm16] [--plugins DIR] -o OUT.wav",
     runRender, renderHelp()});

} // namespace
} // namespace plughost::cli
