// plughost play: the render's patch as a JACK instrument (host/play).
#include "host/cli/Command.h"
#include "host/cli/OptionTable.h"
#include "host/cli/VoiceOptions.h"
#include "host/midi/SmfReader.h"
#include "host/play/JackPlay.h"
#include "host/render/PluginPaths.h"
#include "host/render/Render.h"
#include "host/render/SoundfontPresets.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace plughost::cli {
namespace {

// What the command line asks for; each field is the variable of one option of the table.
struct PlayArgs {
    std::string sf2;
    std::string midi;
    std::string plugins;
    std::string server;
    std::string name;
    std::string connectMidi;
    std::string connectAudio;
    // -1 means the option was not given. runPlay forces a preset only when bank or preset is 0 or
    // more.
    int32_t bank = -1;
    int32_t preset = -1;
    int32_t channel = 0;
    int32_t voices = 0;
    int32_t interp = 0;
    // -1 means not given. Only a value of 0 or more sets releaseSeconds and marks releaseForced.
    double release = -1.0;
    double muteFade = 0.0;
    double gainDb = 0.0;
    bool velocityFilter = false;
};

// Every entry points at a field of `a`, so the table is only valid while that PlayArgs lives.
// Building help and parsing from this one function keeps the two in step.
OptionTable playOptions(PlayArgs& a) {
    return OptionTable(
        24,
        {
            {"--sf2", "FILE", text(), &a.sf2, "",
             "the SoundFont (default: the demo SoundFont the build made); loaded whole before "
             "the client starts"},
            {"--midi", "SONG", text(), &a.midi, "",
             "play this Standard MIDI File in real time through the same path as the MIDI "
             "input, then wait for the voices to fall silent and exit 0 (default: play the MIDI "
             "input until a signal)"},
            {"--connect-midi", "PORT", text(), &a.connectMidi, "",
             "connect this JACK MIDI output port to our input at start"},
            {"--connect-audio", "PORT,PORT", text(), &a.connectAudio, "",
             "connect our left and right outputs to these ports at start (default: the first "
             "two physical playback ports, when there are any)"},
            {"--server", "NAME", text(), &a.server, "",
             "the JACK server to play on (default: the default server)"},
            {"--name", "CLIENT", text(), &a.name, "plughost",
             "our JACK client's name (default {default})"},
            bankOption(a.bank),
            presetOption(a.preset),
            {"--channel", "C", integer(1, 16), &a.channel, "",
             "play this MIDI channel alone, {range} (default: all 16)"},
            voicesOption(a.voices),
            interpOption(a.interp),
            releaseOption(a.release),
            muteFadeOption(a.muteFade),
            {"--gain", "DB", number(-60.0, 40.0), &a.gainDb, "-6.8",
             "master gain on the mix, {range} (default {default})"},
            {"--velocity-filter", "", flag(), &a.velocityFilter, "",
             "soft notes close the filter by up to 2400 cents (default: off, as fluidsynth "
             "plays them)"},
            pluginsOption(a.plugins),
        });
}

constexpr const char* kAbout =
    "Plays the render's patch live as a JACK client: one MIDI input port (midi_in) and two\n"
    "audio outputs (out_left, out_right). Every channel has its own chain, as in plughost\n"
    "render, and the voices play as docs/general-midi.md says. MIDI arriving on the port is\n"
    "applied at its frame within the cycle. The sample rate and block size are the server's.\n"
    "On a terminal, one status line shows the voices sounding, JACK's DSP load, the xruns and\n"
    "the MIDI messages dropped (more in one cycle than it holds).\n";
constexpr const char* kAfterOptions =
    "Exit status: 0 the song played out, 1 an error or the server went away (one line on\n"
    "stderr), 2 a misused command line, 128 + N ended by signal N (SIGINT, SIGTERM).\n";

std::string playHelp() {
    // playOptions needs fields to point at even when only the help text is wanted. The values in
    // this PlayArgs are never read.
    PlayArgs unused;
    return std::string(kAbout) + "\n" + playOptions(unused).help() + "\n\n" + kAfterOptions;
}

bool parsePlayArgs(const std::vector<std::string>& args, PlayArgs& a, std::string& error) {
    const OptionTable table = playOptions(a);
    // Defaults come first, so an option the command line leaves out keeps its table default, for
    // example the name "plughost" or the gain "-6.8". parse then overwrites only the options
    // given.
    table.setDefaults();
    if (!table.parse(args, error)) {
        return false;
    }
    // Only the presence of a comma is checked here. runPlay later splits at the first comma, so
    // "L,R" gives left "L" and right "R".
    if (!a.connectAudio.empty() && a.connectAudio.find(',') == std::string::npos) {
        error = "--connect-audio takes two ports, left and right, with a comma between";
        return false;
    }
    return true;
}

// Exit status 1 covers failures after the command line parsed. A misused command line returns 2
// instead.
int fail(const std::string& line) {
    std::fprintf(stderr, "plughost play: %s\n", line.c_str());
    return 1;
}

int runPlay(const std::vector<std::string>& args) {
    PlayArgs a;
    std::string error;
    if (!parsePlayArgs(args, a, error)) {
        std::fprintf(stderr, "plughost play: %s\n", error.c_str());
        return 2;
    }
    play::PlayOptions o;
    // With no --sf2, the path is the demo SoundFont found beside the executable.
    std::string sf2 = a.sf2.empty() ? render::sharedFileBesideExecutable("demo.sf2") : a.sf2;
    std::vector<render::SoundfontPreset> presets;
    std::string why;
    // The SoundFont is read here to refuse a bad file before JACK starts and to get presets[0] for
    // a partly forced preset. A read that succeeds but finds no presets is refused too.
    if (render::readSoundfontPresets(sf2, presets, why) != render::PresetReadStatus::Ok ||
        presets.empty()) {
        return fail("cannot play " + sf2 + " as a SoundFont" +
                    (why.empty() ? std::string() : ": " + why));
    }
    std::error_code ec;
    // The render is given the absolute, lexically normalised form of the path checked above.
    o.render.soundfonts = {std::filesystem::absolute(sf2, ec).lexically_normal().string()};
    if (!a.midi.empty()) {
        midi::SmfSong song;
        if (!midi::readSmfFile(a.midi, song, error)) {
            // The file name is prefixed unless the reader's message already contains it.
            return fail(error.find(a.midi) == std::string::npos ? a.midi + ": " + error : error);
        }
        for (const midi::SmfEvent& e : song.events) {
            o.song.push_back({e.seconds, e.message});
        }
        // A MIDI file with no events is refused rather than played as silence.
        if (o.song.empty()) {
            return fail(a.midi + " has no messages to play");
        }
    }
    // The option not given comes from the file's first preset. For example, --preset 5 alone with
    // presets[0] in bank 0 forces {0, 5} on every channel.
    if (a.bank >= 0 || a.preset >= 0) {
        o.forced = render::PresetChoice{a.bank >= 0 ? a.bank : presets[0].bank,
                                        a.preset >= 0 ? a.preset : presets[0].preset};
    }
    o.onlyChannel = a.channel;
    o.render.voices = a.voices;
    o.render.interpolation = a.interp;
    // A negative release leaves the render's own release setting untouched.
    if (a.release >= 0.0) {
        o.render.releaseSeconds = a.release;
        o.render.releaseForced = true;
    }
    o.render.muteFadeMs = a.muteFade;
    o.render.gainDb = a.gainDb;
    o.render.velocityToCutoff = a.velocityFilter;
    // With no --plugins, the folder is "../plugins" relative to the executable's folder.
    o.render.pluginFolder =
        a.plugins.empty() ? render::executableFolder() + "/../plugins" : a.plugins;

    play::JackOptions jack;
    jack.server = a.server;
    jack.clientName = a.name;
    jack.connectMidi = a.connectMidi;
    if (!a.connectAudio.empty()) {
        const size_t comma = a.connectAudio.find(',');
        // substr(comma + 1) takes everything after the first comma as the right port.
        jack.connectAudio = {a.connectAudio.substr(0, comma), a.connectAudio.substr(comma + 1)};
    }
    // The status line is drawn only when standard output is a terminal.
    jack.statusLine = ::isatty(STDOUT_FILENO) != 0;
    // The options are handed over by move, and playWithJack's return value becomes the command's
    // exit status.
    return play::playWithJack(std::move(o), jack);
}

// Registration runs during static initialisation, so playHelp builds the help text at that point,
// before any command line is seen.
const bool registered = registerCommand(
    {"play",
     "play [--sf2 FILE] [--midi SONG] [--connect-midi PORT] [--connect-audio PORT,PORT] "
     "[--server NAME] [--name CLIENT] [--bank B] [--preset P] [--channel C] [--voices N] "
     "[--interp 0|1|4|8] [--release SECONDS] [--mute-fade MS] [--gain DB] [--velocity-filter] "
     "[--plugins DIR]",
     runPlay, playHelp()});

} // namespace
} // namespace plughost::cli
