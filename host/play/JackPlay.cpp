/*
 * Runs the play patch as a JACK client. playWithJack opens the client, builds the patch for the
 * server's rate and buffer size, registers one MIDI input and two audio outputs, and installs the
 * callbacks and signal handlers before it activates the client. On JACK's thread, process turns
 * each cycle's channel messages into packed words for the patch and renders the patch into the
 * output buffers. The main thread polls every 20 ms for a signal, a vanished server or a finished
 * song; Session holds everything the two threads share.
 */
#include "host/play/JackPlay.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace plughost::play {

namespace {

// Set by the signal handler, read by the main loop.
volatile std::sig_atomic_t signalled = 0;

void onSignal(int number) {
    signalled = number;
}

// What the process callback and the other callbacks share with the main thread.
struct Session {
    PlayPatch patch;
    jack_port_t* midiIn = nullptr;
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
    // Atomic because JACK's shutdown and xrun callbacks set these on other threads while the main
    // loop reads them.
    std::atomic<bool> serverGone{false};
    std::atomic<int64_t> xruns{0};
};

// [process thread] The cycle's MIDI events at their frames, then the patch: no lock, no
// allocation, no file, no print.
int process(jack_nframes_t frames, void* arg) {
    auto& s = *static_cast<Session*>(arg);
    void* midi = jack_port_get_buffer(s.midiIn, frames);
    const uint32_t count = jack_midi_get_event_count(midi);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t e;
        // Events of zero bytes or more than three bytes are skipped, among them SysEx.
        if (jack_midi_event_get(&e, midi, i) != 0 || e.size < 1 || e.size > 3) {
            continue;
        }
        const uint8_t status = e.buffer[0];
        if (status < 0x80 || status >= 0xF0) {
            continue; // system messages: nothing in the patch reads them
        }
        uint32_t message = status;
        // Data bytes are masked to 7 bits and packed above the status byte: 0x90 0x3C 0x64 becomes
        // 0x643C90.
        for (size_t k = 1; k < e.size; ++k) {
            message |= static_cast<uint32_t>(e.buffer[k] & 0x7F) << (8 * k);
        }
        // e.time is the frame within this cycle; the patch may refuse the message and count it as
        // dropped when the cycle's room is full.
        s.patch.addMidi(static_cast<int32_t>(e.time), message);
    }
    auto* left = static_cast<float*>(jack_port_get_buffer(s.left, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(s.right, frames));
    // The patch splits the cycle into its own blocks and writes both buffers.
    s.patch.process(static_cast<int32_t>(frames), left, right);
    return 0;
}

void onShutdown(jack_status_t /*code*/, const char* /*reason*/, void* arg) {
    static_cast<Session*>(arg)->serverGone.store(true);
}

int onXrun(void* arg) {
    static_cast<Session*>(arg)->xruns.fetch_add(1);
    return 0;
}

// libjack's own messages would break the one line each fault gets.
void quiet(const char* /*message*/) {}

int fail(const std::string& line) {
    std::fprintf(stderr, "plughost play: %s\n", line.c_str());
    return 1;
}

void sleepMs(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr); // a signal ends it early, which is what the loop wants
}

// Our output ports to the given ones, or to the physical playback ports.
void connectAudio(jack_client_t* client, const Session& s, const std::vector<std::string>& to) {
    const char* ours[2] = {jack_port_name(s.left), jack_port_name(s.right)};
    std::vector<std::string> targets = to;
    if (targets.empty()) {
        const char** physical = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        // At most two physical ports are taken, the first for left and the second for right.
        for (size_t i = 0; physical != nullptr && physical[i] != nullptr && i < 2; ++i) {
            targets.emplace_back(physical[i]);
        }
        if (targets.size() == 1) {
            targets.push_back(targets[0]); // one speaker: both sides to it
        }
        jack_free(physical);
    }
    // Targets beyond two are ignored; a single given target connects only the left output, because
    // the doubling applies only to the physical ports.
    for (size_t i = 0; i < targets.size() && i < 2; ++i) {
        if (jack_connect(client, ours[i], targets[i].c_str()) != 0) {
            std::fprintf(stderr, "plughost play: warning: cannot connect %s to %s\n", ours[i],
                         targets[i].c_str());
        }
    }
}

void showStatus(jack_client_t* client, const Session& s) {
    // The carriage return overwrites the same terminal line, and the trailing spaces blank out
    // what remains of a longer previous line.
    std::fprintf(stdout, "\rvoices %3d  DSP load %5.1f %%  xruns %lld  dropped %lld   ",
                 s.patch.sounding(), static_cast<double>(jack_cpu_load(client)),
                 static_cast<long long>(s.xruns.load()), static_cast<long long>(s.patch.dropped()));
    std::fflush(stdout);
}

// The first JACK server rate outside what the render takes is said, once.
void checkRate(int32_t rate) {
    if (rate < 8000 || rate > 192000) {
        std::fprintf(stderr,
                     "plughost play: warning: the JACK server runs at %d Hz; the voices are made "
                     "for 8000 to 192000 Hz and may sound wrong\n",
                     rate);
    }
}

} // namespace

int playWithJack(PlayOptions options, const JackOptions& jack) {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    // No server is ever started by this call; JackServerName is added only when a server name was
    // given.
    const auto openOptions =
        static_cast<jack_options_t>(JackNoStartServer | (jack.server.empty() ? 0 : JackServerName));
    jack_client_t* client =
        jack_client_open(jack.clientName.c_str(), openOptions, &status, jack.server.c_str());
    if (client == nullptr) {
        const std::string which = jack.server.empty() ? "" : " named " + jack.server;
        return fail("no JACK server" + which +
                    " is running; start one first (jackd -d alsa, or jackd -d dummy without a "
                    "sound card; PipeWire serves JACK clients through pipewire-jack)");
    }
    auto session = std::make_unique<Session>();
    Session& s = *session;
    // The patch is built for the server's rate and buffer size, so these are read before build.
    const auto rate = static_cast<int32_t>(jack_get_sample_rate(client));
    checkRate(rate);
    options.render.sampleRate = rate;
    options.render.blockSize = static_cast<int32_t>(jack_get_buffer_size(client));
    std::vector<std::string> warnings;
    std::string error;
    // The patch is built before any port exists; on failure the client is closed before returning.
    if (!s.patch.build(options, warnings, error)) {
        jack_client_close(client);
        return fail(error);
    }
    for (const std::string& w : warnings) {
        std::fprintf(stderr, "plughost play: warning: %s\n", w.c_str());
    }
    s.midiIn = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    s.left = jack_port_register(client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    s.right = jack_port_register(client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (s.midiIn == nullptr || s.left == nullptr || s.right == nullptr) {
        jack_client_close(client);
        return fail("the JACK server refused our ports");
    }
    // Each callback gets the Session, which stays in place on the heap for as long as the client
    // runs.
    jack_set_process_callback(client, process, &s);
    jack_on_info_shutdown(client, onShutdown, &s);
    jack_set_xrun_callback(client, onXrun, &s);

    // The handlers are installed before activation, so a signal that comes once the process
    // callback runs still ends the loop cleanly.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return fail("the JACK server did not start our client");
    }
    // Connections are made only after activation; a failed connection is a warning and play goes
    // on.
    if (!jack.connectMidi.empty() &&
        jack_connect(client, jack.connectMidi.c_str(), jack_port_name(s.midiIn)) != 0) {
        std::fprintf(stderr, "plughost play: warning: cannot connect %s to %s\n",
                     jack.connectMidi.c_str(), jack_port_name(s.midiIn));
    }
    connectAudio(client, s, jack.connectAudio);

    // Stays 0 when the song plays out.
    int code = 0;
    int ticks = 0;
    while (true) {
        if (signalled != 0) {
            code = 128 + static_cast<int>(signalled);
            break;
        }
        if (s.serverGone.load()) {
            if (jack.statusLine) {
                std::fprintf(stdout, "\n");
            }
            // The server is gone: closing the client would wait on it; the process ends instead.
            std::fprintf(stderr, "plughost play: the JACK server went away\n");
            session.release(); // its ports belong to the client that cannot be closed
            return 1;
        }
        // finished() becomes true only when the patch had a song, so with live MIDI alone the loop
        // ends only on a signal or a lost server.
        if (s.patch.finished()) {
            break;
        }
        // Every fifth tick of 20 ms, so the line is refreshed about every 100 ms.
        if (jack.statusLine && ++ticks % 5 == 0) {
            showStatus(client, s);
        }
        sleepMs(20);
    }
    // Deactivation stops the process callback before the client and its ports go away.
    jack_deactivate(client);
    jack_client_close(client);
    if (jack.statusLine) {
        std::fprintf(stdout, "\n");
    }
    // Reported after the client is closed, when the process thread no longer updates the count.
    if (s.patch.dropped() > 0) {
        std::fprintf(stderr,
                     "plughost play: dropped %lld MIDI messages that came beyond a cycle's room\n",
                     static_cast<long long>(s.patch.dropped()));
    }
    return code;
}

} // namespace plughost::play
