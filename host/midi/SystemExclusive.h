// The system exclusive messages the host acts on, read from a message's bytes (F0 ... F7): the
// General MIDI, GM2, GS and XG resets, GS's "use for rhythm part" and the universal master volume.
// Every other message reads as Kind::Other; a GS message whose checksum does not add up reads as
// Kind::BadChecksum and is ignored, as a GS device ignores it. What each does to the render:
// docs/general-midi.md, "Song-wide messages".
//
//     const SongWideMessage m = readSystemExclusive(bytes);
//     if (m.kind == SongWideMessage::Kind::MasterVolume) { gain(m.value); }
#pragma once

#include <cstdint>
#include <span>

namespace plughost::midi {

struct SongWideMessage {
    enum class Kind : uint8_t {
        Other,        // a message the host does not act on
        BadChecksum,  // a GS message whose checksum does not add up: ignored
        GmOn,         // F0 7E dev 09 01 F7
        GmOff,        // F0 7E dev 09 02 F7 (read, changes nothing)
        Gm2On,        // F0 7E dev 09 03 F7
        GsReset,      // F0 41 dev 42 12 40 00 7F 00 41 F7
        XgOn,         // F0 43 1n 4C 00 00 7E 00 F7
        RhythmPart,   // GS: F0 41 dev 42 12 40 1x 15 vv sum F7
        MasterVolume, // F0 7F dev 04 01 ll mm F7
    };
    Kind kind = Kind::Other;
    int32_t channel = 0; // RhythmPart: the MIDI channel of the part, 0..15
    int32_t value = 0;   // RhythmPart: 0 normal, 1 or 2 a drum map; MasterVolume: 0..16383

    // The resets: every channel back to its power-up state from then on.
    bool resets() const {
        return kind == Kind::GmOn || kind == Kind::Gm2On || kind == Kind::GsReset ||
               kind == Kind::XgOn;
    }
};

// The MIDI channel (0..15) of GS part x (0..15): part 0 is channel 10, parts 1-9 channels 1-9,
// parts 10-15 channels 11-16.
constexpr int32_t channelOfGsPart(int32_t part) {
    return part == 0 ? 9 : part <= 9 ? part - 1 : part;
}

// bytes: the whole message, F0 first and F7 last.
SongWideMessage readSystemExclusive(std::span<const uint8_t> bytes);

} // namespace plughost::midi
