/*
 * Builds Standard MIDI File images in memory. Each MidiTrackWriter appends encoded events to its
 * own byte buffer: a variable-length delta time first, then the event. It remembers the last
 * status byte so that channel messages can use running status. MidiFileWriter owns the tracks.
 * bytes() writes the MThd header and then one MTrk chunk per track, each chunk with its byte
 * length. body() supplies each chunk's content and adds End of Track unless it was turned off.
 * writeTo saves the finished image through writeFileBytes.
 */
#include "host/midi/writer/MidiFileWriter.h"

#include <cstdio>

namespace plughost::midi::writer {

// Starts from the low 7 bits and inserts each higher 7-bit group at the front with bit 7 set, so
// only the last byte has bit 7 clear. For example, 200 gives 0x48, then 200 >> 7 = 1 gives 0x81 in
// front, so the result is 81 48. A value of 0 yields the single byte 00.
std::vector<uint8_t> encodeVlq(uint32_t value) {
    std::vector<uint8_t> out{static_cast<uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    }
    return out;
}

// Writes the low `bytes` bytes of value, most significant first; any higher bits are dropped by
// the cast. For example, 6 written in 4 bytes is 00 00 00 06.
static void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void MidiTrackWriter::delta(uint32_t ticks) {
    const auto v = encodeVlq(ticks);
    bytes_.insert(bytes_.end(), v.begin(), v.end());
}

MidiTrackWriter& MidiTrackWriter::channelMessage(uint32_t ticks, uint8_t status,
                                                 std::vector<uint8_t> data) {
    delta(ticks);
    // lastStatus_ starts at 0 and is reset to 0 after meta and sysex events. A channel status,
    // which is 0x80 or above, never equals 0, so the first channel message after those events
    // always writes its status byte.
    if (!runningStatus_ || status != lastStatus_) {
        bytes_.push_back(status);
    }
    lastStatus_ = status;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

MidiTrackWriter& MidiTrackWriter::noteOn(uint32_t ticks, int channel, int note, int velocity) {
    // The channel is ORed into the low nibble without masking, so this relies on the 0-15 range
    // the header states.
    return channelMessage(ticks, static_cast<uint8_t>(0x90 | channel),
                          {static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
}

MidiTrackWriter& MidiTrackWriter::noteOff(uint32_t ticks, int channel, int note, int velocity) {
    return channelMessage(ticks, static_cast<uint8_t>(0x80 | channel),
                          {static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
}

MidiTrackWriter& MidiTrackWriter::controller(uint32_t ticks, int channel, int number, int value) {
    return channelMessage(ticks, static_cast<uint8_t>(0xB0 | channel),
                          {static_cast<uint8_t>(number), static_cast<uint8_t>(value)});
}

MidiTrackWriter& MidiTrackWriter::programChange(uint32_t ticks, int channel, int program) {
    return channelMessage(ticks, static_cast<uint8_t>(0xC0 | channel),
                          {static_cast<uint8_t>(program)});
}

MidiTrackWriter& MidiTrackWriter::meta(uint32_t ticks, uint8_t type,
                                       const std::vector<uint8_t>& data) {
    delta(ticks);
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    // The length counts only the data bytes, not the FF and type bytes before them.
    const auto length = encodeVlq(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    lastStatus_ = 0; // the reader forgets running status after a meta event
    return *this;
}

MidiTrackWriter& MidiTrackWriter::tempo(uint32_t ticks, uint32_t microsPerQuarter) {
    // The tempo is stored as three big-endian bytes, so only the low 24 bits of microsPerQuarter
    // are kept. For example, 500000 (0x07A120) is written as 07 A1 20.
    return meta(ticks, 0x51,
                {static_cast<uint8_t>(microsPerQuarter >> 16),
                 static_cast<uint8_t>(microsPerQuarter >> 8),
                 static_cast<uint8_t>(microsPerQuarter)});
}

// The length counts every byte after F0. dataAfterF0 therefore carries its own closing F7; without
// it the event is the first packet of a split message.
MidiTrackWriter& MidiTrackWriter::sysex(uint32_t ticks, const std::vector<uint8_t>& dataAfterF0) {
    delta(ticks);
    bytes_.push_back(0xF0);
    const auto length = encodeVlq(static_cast<uint32_t>(dataAfterF0.size()));
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), dataAfterF0.begin(), dataAfterF0.end());
    lastStatus_ = 0;
    return *this;
}

// Raw bytes leave lastStatus_ as it was, so a channel message that follows can still drop its
// status byte under running status.
MidiTrackWriter& MidiTrackWriter::raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MidiTrackWriter& MidiTrackWriter::useRunningStatus(bool on) {
    runningStatus_ = on;
    return *this;
}

MidiTrackWriter& MidiTrackWriter::endOfTrack(bool add) {
    endOfTrack_ = add;
    return *this;
}

// Works on a copy, so every call appends End of Track (delta 0, FF 2F 00) again and bytes_ itself
// never holds it.
std::vector<uint8_t> MidiTrackWriter::body() const {
    std::vector<uint8_t> out = bytes_;
    if (endOfTrack_) {
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    }
    return out;
}

MidiFileWriter::MidiFileWriter(int format, uint16_t division)
    : format_(format), division_(division) {}

MidiTrackWriter& MidiFileWriter::addTrack() {
    tracks_.emplace_back();
    return tracks_.back();
}

// The header chunk's length is always 6. Format, track count and division are each written in 16
// bits. A declaredTracks of 0 or more lets a file declare a track count that differs from the
// chunks actually written.
std::vector<uint8_t> MidiFileWriter::bytes(int declaredTracks) const {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, static_cast<uint32_t>(format_), 2);
    appendBigEndian(out,
                    static_cast<uint32_t>(declaredTracks < 0 ? tracks_.size() : declaredTracks), 2);
    appendBigEndian(out, division_, 2);
    for (const auto& track : tracks_) {
        const auto body = track.body();
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// Returns false when the file cannot be opened, when fewer bytes than requested are written, or
// when fclose fails. fclose runs even after a short write, so an opened handle is always closed.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool MidiFileWriter::writeTo(const std::string& path) const {
    return writeFileBytes(path, bytes());
}

} // namespace plughost::midi::writer
