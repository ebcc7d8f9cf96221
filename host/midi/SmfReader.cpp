#include "host/midi/SmfReader.h"

#include "host/common/InputFile.h"

#include <algorithm>
#include <cstdio>

namespace plughost::midi {
namespace {

constexpr uint32_t kDefaultTempo = 500000; // microseconds per quarter note until a tempo event

// Reads big-endian fields and variable-length quantities out of a byte range, refusing every
// read that would pass its end.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t offset() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }

    bool byte(uint8_t& out) {
        if (pos_ >= size_) {
            return false;
        }
        out = data_[pos_++];
        return true;
    }
    bool peek(uint8_t& out) const {
        if (pos_ >= size_) {
            return false;
        }
        out = data_[pos_];
        return true;
    }
    bool bigEndian(int bytes, uint32_t& out) {
        if (remaining() < static_cast<size_t>(bytes)) {
            return false;
        }
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            out = (out << 8) | data_[pos_++];
        }
        return true;
    }
    bool tag(const char (&name)[5]) {
        if (remaining() < 4 || !std::equal(name, name + 4, data_ + pos_)) {
            return false;
        }
        pos_ += 4;
        return true;
    }
    bool skip(size_t count) {
        if (remaining() < count) {
            return false;
        }
        pos_ += count;
        return true;
    }
    const uint8_t* here() const { return data_ + pos_; }

    // A variable-length quantity: at most four bytes, seven bits each, high bit = more follows.
    enum class Vlq { ok, truncated, tooLong };
    Vlq vlq(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!byte(b)) {
                return Vlq::truncated;
            }
            out = (out << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) {
                return Vlq::ok;
            }
        }
        return Vlq::tooLong;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

std::string at(size_t offset) {
    return " at byte " + std::to_string(offset);
}

// Number of data bytes that follow a channel status byte.
int dataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

class TrackParser {
public:
    TrackParser(int track, size_t fileOffset, std::vector<SmfEvent>& events,
                std::vector<SmfSystemExclusive>& sysex, std::vector<TempoChange>& tempos)
        : track_(track), base_(fileOffset), events_(events), sysex_(sysex), tempos_(tempos) {}

    // Parses one MTrk chunk body. An End of Track event ends it; a body that simply runs out
    // between two events is accepted as ended there.
    bool parse(const uint8_t* body, size_t size, std::string& error) {
        ByteCursor in(body, size);
        uint64_t tick = 0;
        uint8_t running = 0;
        while (!in.atEnd()) {
            uint32_t delta = 0;
            if (!vlq(in, delta, "delta time", error)) {
                return false;
            }
            tick += delta;
            uint8_t lead = 0;
            if (!in.peek(lead)) {
                return fail(error, "truncated event", in.offset());
            }
            if (lead == 0xFF) {
                bool endOfTrack = false;
                if (!meta(in, tick, endOfTrack, error)) {
                    return false;
                }
                running = 0; // meta events cancel running status
                endTick_ = tick;
                if (endOfTrack) {
                    return true;
                }
                continue;
            }
            if (lead == 0xF0 || lead == 0xF7) {
                if (!sysex(in, tick, error)) {
                    return false;
                }
                running = 0; // so do system exclusive events
                endTick_ = tick;
                continue;
            }
            if (!channelMessage(in, lead, running, tick, error)) {
                return false;
            }
        }
        return true;
    }

    // The tick of the track's End of Track event, or of its last event when it has none.
    uint64_t endTick() const { return endTick_; }

private:
    // A channel message at lead, its status given or the running one (which it then becomes).
    bool channelMessage(ByteCursor& in, uint8_t lead, uint8_t& running, uint64_t tick,
                        std::string& error) {
        uint8_t status = running;
        if (lead & 0x80) {
            if (lead > 0xEF) {
                return fail(error, "unexpected status byte " + hex(lead), in.offset());
            }
            status = lead;
            in.skip(1);
        } else if (status == 0) {
            return fail(error, "data byte without a status byte", in.offset());
        }
        running = status;
        uint32_t message = status;
        for (int i = 0; i < dataBytesOf(status); ++i) {
            const size_t where = in.offset();
            uint8_t data = 0;
            if (!in.byte(data)) {
                return fail(error, "truncated channel message", where);
            }
            if (data & 0x80) {
                return fail(error, "status byte " + hex(data) + " inside a channel message", where);
            }
            message |= static_cast<uint32_t>(data) << (8 * (i + 1));
        }
        events_.push_back(SmfEvent{0.0, tick, message, track_});
        endTick_ = tick;
        return true;
    }

    bool meta(ByteCursor& in, uint64_t tick, bool& endOfTrack, std::string& error) {
        in.skip(1);
        const size_t typeAt = in.offset();
        uint8_t type = 0;
        if (!in.byte(type)) {
            return fail(error, "truncated meta event", typeAt);
        }
        uint32_t length = 0;
        if (!vlq(in, length, "meta event length", error)) {
            return false;
        }
        if (length > in.remaining()) {
            return fail(error, "meta event runs past the end of the track", typeAt);
        }
        if (type == 0x2F) {
            endOfTrack = true;
        } else if (type == 0x51) {
            if (length != 3) {
                return fail(error, "tempo event of length " + std::to_string(length), typeAt);
            }
            uint32_t micros = 0;
            in.bigEndian(3, micros);
            if (micros == 0) {
                // Every later event would fall on the same instant: no song is written so.
                return fail(error, "tempo of 0 microseconds per quarter note", typeAt);
            }
            tempos_.push_back(TempoChange{tick, micros});
            return true;
        }
        in.skip(length);
        return true;
    }

    bool sysex(ByteCursor& in, uint64_t tick, std::string& error) {
        const size_t start = in.offset();
        uint8_t lead = 0;
        in.byte(lead);
        uint32_t length = 0;
        if (!vlq(in, length, "system exclusive length", error)) {
            return false;
        }
        const uint8_t* body = in.here();
        if (!in.skip(length)) {
            return fail(error, "system exclusive event runs past the end of the track", start);
        }
        const bool continues = lead == 0xF7 && !pending_.empty();
        if (lead == 0xF0) {
            pending_.assign(1, 0xF0); // a message left unfinished before is dropped
        } else if (!continues) {
            pending_.clear(); // an escape: its bytes as they are
        }
        pending_.insert(pending_.end(), body, body + length);
        const bool whole =
            pending_.size() >= 2 && pending_.front() == 0xF0 && pending_.back() == 0xF7;
        if (whole) {
            sysex_.push_back(SmfSystemExclusive{0.0, tick, track_, std::move(pending_)});
            pending_.clear();
        } else if (lead == 0xF7 && !continues) {
            pending_.clear(); // an escape that is no whole message
        }
        return true;
    }

    bool vlq(ByteCursor& in, uint32_t& out, const char* what, std::string& error) {
        const size_t start = in.offset();
        switch (in.vlq(out)) {
        case ByteCursor::Vlq::ok:
            return true;
        case ByteCursor::Vlq::truncated:
            return fail(error, std::string("truncated ") + what, start);
        case ByteCursor::Vlq::tooLong:
            break;
        }
        return fail(error, std::string(what) + " longer than four bytes", start);
    }

    bool fail(std::string& error, const std::string& what, size_t offset) {
        error = "track " + std::to_string(track_) + ": " + what + at(base_ + offset);
        return false;
    }

    static std::string hex(uint8_t b) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", b);
        return text;
    }

    int track_;
    size_t base_;
    std::vector<SmfEvent>& events_;
    std::vector<SmfSystemExclusive>& sysex_;
    std::vector<TempoChange>& tempos_;
    uint64_t endTick_ = 0;
    std::vector<uint8_t> pending_; // a system exclusive message whose F7 has not come yet
};

// Converts ticks to seconds: metrical time through the tempo map, or SMPTE time (frames per
// second times ticks per frame) where the division's top bit is set.
bool applyTimeBase(int division, std::vector<TempoChange>& tempos, std::vector<SmfEvent>& events,
                   std::string& error) {
    if (division & 0x8000) {
        const int fps = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) {
            error = "invalid SMPTE time division";
            return false;
        }
        const double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : fps;
        const double ticksPerSecond = framesPerSecond * ticksPerFrame;
        for (auto& e : events) {
            e.seconds = static_cast<double>(e.tick) / ticksPerSecond;
        }
        return true;
    }
    if (division == 0) {
        error = "time division of 0 ticks per quarter note";
        return false;
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // Elapsed time is kept as ticks times microseconds per quarter (exact in a double for any
    // sane file) and divided once per event.
    const double scale = 1.0 / (1e6 * division);
    double elapsed = 0.0;
    uint64_t baseTick = 0;
    uint32_t tempo = kDefaultTempo;
    size_t next = 0;
    for (auto& e : events) {
        while (next < tempos.size() && tempos[next].tick <= e.tick) {
            elapsed += static_cast<double>(tempos[next].tick - baseTick) * tempo;
            baseTick = tempos[next].tick;
            tempo = tempos[next].microsPerQuarter;
            ++next;
        }
        e.seconds = (elapsed + static_cast<double>(e.tick - baseTick) * tempo) * scale;
    }
    return true;
}

// The MThd chunk's fields.
struct SmfHeader {
    uint32_t format = 0;
    uint32_t tracks = 0; // as declared
    uint32_t division = 0;
};

bool readHeader(ByteCursor& in, SmfHeader& header, std::string& error) {
    if (!in.tag("MThd")) {
        error = "not a Standard MIDI File (no MThd header)";
        return false;
    }
    uint32_t headerLength = 0;
    if (!in.bigEndian(4, headerLength) || headerLength < 6 || headerLength > in.remaining() ||
        !in.bigEndian(2, header.format) || !in.bigEndian(2, header.tracks) ||
        !in.bigEndian(2, header.division)) {
        error = "truncated or malformed MThd header";
        return false;
    }
    in.skip(headerLength - 6);
    if (header.format > 1) {
        error = "format " + std::to_string(header.format) + " is not supported (only 0 and 1)";
        return false;
    }
    if (header.format == 0 && header.tracks != 1) {
        error = "format 0 file declares " + std::to_string(header.tracks) + " tracks";
        return false;
    }
    return true;
}

// Every track's events and tempo changes, in track order, and the latest track end.
struct SmfTracks {
    std::vector<SmfEvent> events;
    std::vector<SmfSystemExclusive> sysex;
    std::vector<TempoChange> tempos;
    uint64_t endTick = 0;
    int count = 0;
};

// Reads chunks until the declared number of tracks has been read; chunks of unknown type are
// skipped, as the format asks.
bool readTracks(ByteCursor& in, uint32_t declaredTracks, SmfTracks& tracks, std::string& error) {
    while (tracks.count < static_cast<int>(declaredTracks)) {
        const size_t chunkAt = in.offset();
        if (in.atEnd()) {
            error = "file ends after " + std::to_string(tracks.count) + " of " +
                    std::to_string(declaredTracks) + " tracks";
            return false;
        }
        const bool isTrack = in.tag("MTrk");
        uint32_t length = 0;
        if ((!isTrack && !in.skip(4)) || !in.bigEndian(4, length)) {
            error = "truncated chunk header" + at(chunkAt);
            return false;
        }
        if (length > in.remaining()) {
            error = "chunk" + at(chunkAt) + " runs past the end of the file (truncated)";
            return false;
        }
        if (isTrack) {
            TrackParser parser(tracks.count, in.offset(), tracks.events, tracks.sysex,
                               tracks.tempos);
            if (!parser.parse(in.here(), length, error)) {
                return false;
            }
            tracks.endTick = std::max(tracks.endTick, parser.endTick());
            ++tracks.count;
        }
        in.skip(length);
    }
    return true;
}

} // namespace

bool parseSmf(const uint8_t* data, size_t size, SmfSong& song, std::string& error) {
    song = SmfSong{};
    if (data == nullptr && size != 0) {
        error = "no data";
        return false;
    }
    ByteCursor in(data, size);
    SmfHeader header;
    if (!readHeader(in, header, error)) {
        return false;
    }
    SmfTracks tracks;
    if (!readTracks(in, header.tracks, tracks, error)) {
        return false;
    }
    std::vector<SmfEvent>& events = tracks.events;
    // Merge: by tick; events of one tick keep track order, then their order in the track.
    std::stable_sort(events.begin(), events.end(),
                     [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    // The song's end goes through the tempo map as one more event, last since no event of any
    // track lies after its track's end; it is taken off again afterwards.
    events.push_back(SmfEvent{0.0, tracks.endTick, 0, -1});
    if (!applyTimeBase(static_cast<int>(header.division), tracks.tempos, events, error)) {
        return false;
    }
    // The system exclusive messages through the same tempo map, as events of their own.
    std::stable_sort(
        tracks.sysex.begin(), tracks.sysex.end(),
        [](const SmfSystemExclusive& a, const SmfSystemExclusive& b) { return a.tick < b.tick; });
    std::vector<SmfEvent> stamps;
    for (const SmfSystemExclusive& x : tracks.sysex) {
        stamps.push_back(SmfEvent{0.0, x.tick, 0, x.track});
    }
    applyTimeBase(static_cast<int>(header.division), tracks.tempos, stamps, error);
    for (size_t i = 0; i < stamps.size(); ++i) {
        tracks.sysex[i].seconds = stamps[i].seconds;
    }
    song.systemExclusive = std::move(tracks.sysex);
    song.endTick = tracks.endTick;
    song.endSeconds = events.back().seconds;
    events.pop_back();
    song.format = static_cast<int>(header.format);
    song.trackCount = tracks.count;
    song.division = static_cast<int>(header.division);
    song.events = std::move(events);
    return true;
}

bool readSmfFile(const std::string& path, SmfSong& song, std::string& error) {
    song = SmfSong{};
    common::InputFile file;
    std::string why;
    if (!file.open(path, why)) {
        error = "cannot open " + path + ": " + why;
        return false;
    }
    if (file.size() > kSmfMaxFileBytes) {
        error = path + ": file too large for a MIDI file";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.size()));
    if (!file.readAt(0, bytes.data(), bytes.size())) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseSmf(bytes.data(), bytes.size(), song, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace plughost::midi
