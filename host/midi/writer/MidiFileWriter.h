// Builds Standard MIDI File images (for the tests, the fuzz seeds and the survey's one-note
// files): one call per event, delta times in ticks, optional running status, and raw bytes for
// files that are broken on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost::midi::writer {

class MidiTrackWriter {
public:
    // Channel messages; channel 0-15. With running status on, a status byte equal to the
    // previous one is left out.
    MidiTrackWriter& noteOn(uint32_t delta, int channel, int note, int velocity);
    MidiTrackWriter& noteOff(uint32_t delta, int channel, int note, int velocity = 64);
    MidiTrackWriter& controller(uint32_t delta, int channel, int number, int value);
    MidiTrackWriter& programChange(uint32_t delta, int channel, int program);
    MidiTrackWriter& channelMessage(uint32_t delta, uint8_t status, std::vector<uint8_t> data);

    MidiTrackWriter& tempo(uint32_t delta, uint32_t microsPerQuarter);
    MidiTrackWriter& meta(uint32_t delta, uint8_t type, const std::vector<uint8_t>& data);
    MidiTrackWriter& sysex(uint32_t delta, const std::vector<uint8_t>& dataAfterF0);
    // Bytes appended as they are, with no delta time in front.
    MidiTrackWriter& raw(const std::vector<uint8_t>& bytes);

    MidiTrackWriter& useRunningStatus(bool on);
    // The End of Track event is added when the file is built, unless this turns it off.
    MidiTrackWriter& endOfTrack(bool add);

    std::vector<uint8_t> body() const; // the chunk's content, End of Track included

private:
    void delta(uint32_t ticks);
    std::vector<uint8_t> bytes_;
    uint8_t lastStatus_ = 0;
    bool runningStatus_ = false;
    bool endOfTrack_ = true;
};

class MidiFileWriter {
public:
    explicit MidiFileWriter(int format = 1, uint16_t division = 480);

    MidiTrackWriter& addTrack(); // reference stays valid until the next addTrack

    // The whole file. declaredTracks < 0 declares the number of tracks added.
    std::vector<uint8_t> bytes(int declaredTracks = -1) const;
    bool writeTo(const std::string& path) const;

private:
    int format_;
    uint16_t division_;
    std::vector<MidiTrackWriter> tracks_;
};

// A variable-length quantity as the file format stores it.
std::vector<uint8_t> encodeVlq(uint32_t value);

// Writes bytes to path; true on success.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace plughost::midi::writer
