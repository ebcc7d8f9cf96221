// plughost play's JACK client: one MIDI input port and two audio output ports, the play patch
// run inside JACK's process callback (so the cycle's MIDI events reach the patch at their frames
// with no thread between), and the main thread's loop that watches for the end: the song played
// out, a signal, the server gone. Linux, where JACK is found at build time.
#pragma once

#include "host/play/PlayPatch.h"

#include <string>
#include <vector>

namespace plughost::play {

struct JackOptions {
    std::string server;                    // empty: the default server
    std::string clientName = "plughost";   // JACK may make it unique
    std::string connectMidi;               // a port to connect to the MIDI input; empty: none
    std::vector<std::string> connectAudio; // two ports; empty: the physical playback ports
    bool statusLine = false;               // one line refreshed on a terminal
};

// Plays until the song has played out (0), the server goes away (1), or SIGINT or SIGTERM
// comes (128 + its number); 1 with one line on stderr when it cannot start. Lines go to stderr,
// prefixed "plughost play: ".
int playWithJack(PlayOptions options, const JackOptions& jack);

} // namespace plughost::play
