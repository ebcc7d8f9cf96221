// Standard MIDI File reader: formats 0 and 1, every track merged into one list of channel
// messages timed in seconds through the file's tempo map, and a list of the system exclusive
// messages beside it, timed the same way. Meta events are skipped (tempo changes are read, then
// dropped). A system exclusive message split into packets (an F0 event without its F7, continued
// by F7 events) is one message, timed at its last packet; an F7 event outside such a message
// (an "escape") counts as a message only when its bytes are a whole F0 ... F7. A file that is
// truncated or malformed is refused with one line of text (a tempo of 0, which would put every
// later event on one instant, is malformed); nothing in a file can make the reader read outside its
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost::midi {

// One channel message of the file.
struct SmfEvent {
    double seconds = 0.0; // from the start of the file, through the tempo map
    uint64_t tick = 0;    // absolute tick in the file's own time base
    uint32_t message = 0; // packed: status | first data byte << 8 | second data byte << 16
    int track = 0;        // index of the track chunk that holds it
};

// One system exclusive message of the file.
struct SmfSystemExclusive {
    double seconds = 0.0;
    uint64_t tick = 0;
    int track = 0;
    std::vector<uint8_t> bytes; // the whole message as a device receives it: F0 ... F7
};

struct SmfSong {
    int format = 0;               // 0 or 1
    int trackCount = 0;           // track chunks read
    int division = 0;             // the header's time division word, as stored
    std::vector<SmfEvent> events; // by tick, then by track, then by position in the track
    std::vector<SmfSystemExclusive> systemExclusive; // in the same order
    // Where the song ends: the end of its longest track, that is the latest End of Track event
    // or, in a track without one, the track's last event of any kind.
    uint64_t endTick = 0;
    double endSeconds = 0.0;
};

// Largest file the reader accepts; a bigger one is refused rather than read into memory.
constexpr size_t kSmfMaxFileBytes = 16u << 20;

// Parses a whole file image. Returns false and sets error (one line) when the image is not a
// well-formed file of format 0 or 1; song is then left empty.
bool parseSmf(const uint8_t* data, size_t size, SmfSong& song, std::string& error);

// Reads and parses the file at path; errors name the problem (a missing file included).
bool readSmfFile(const std::string& path, SmfSong& song, std::string& error);

} // namespace plughost::midi
