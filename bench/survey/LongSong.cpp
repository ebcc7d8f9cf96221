#include "bench/survey/LongSong.h"

#include "host/midi/writer/MidiFileWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace survey {
namespace {

constexpr uint16_t kDivision = 480;             // ticks to the quarter note
constexpr uint32_t kTicksPerSecond = 960;       // at 120 bpm
constexpr uint32_t kMicrosPerQuarter = 500'000; // 120 bpm
constexpr uint32_t kSectionTicks = 150 * 960;   // 2.5 min: new programs at each start
constexpr int kDrumChannel = 9;                 // channel 10
constexpr uint32_t kEighth = kDivision / 2;

// Melodic programs, decaying (pianos, guitars, mallets, harp) and sustained (organs, strings,
// pads, choir, winds) mixed, so that held notes both fade and last.
constexpr std::array<int, 16> kPrograms = {0,  4,  11, 12, 19, 24, 33, 46,
                                           48, 52, 56, 61, 71, 73, 81, 89};
// Note lengths in ticks: a sixteenth, an eighth, a quarter, a half, a whole note and two bars.
constexpr std::array<uint32_t, 6> kLengths = {120, 240, 480, 960, 1920, 3840};

// xorshift64*: a small generator whose sequence is fixed by its seed on every platform.
class Generator {
public:
    explicit Generator(uint64_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return uint32_t((state_ * 0x2545F4914F6CDD1DULL) >> 32);
    }
    int between(int low, int high) { return low + int(next() % uint32_t(high - low + 1)); }

private:
    uint64_t state_;
};

// One channel message at an absolute tick. At one tick, note-offs go first, then controllers,
// then program changes, then note-ons, each kind in the order it was made.
struct Event {
    enum Kind : uint8_t { NoteOff, Controller, Program, NoteOn };
    uint32_t tick;
    Kind kind;
    uint32_t order;
    int channel;
    int data1;
    int data2;
};

class Events {
public:
    void add(uint32_t tick, Event::Kind kind, int channel, int data1, int data2 = 0) {
        events_.push_back({tick, kind, uint32_t(events_.size()), channel, data1, data2});
    }
    void note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
        add(tick, Event::NoteOn, channel, key, velocity);
        add(tick + length, Event::NoteOff, channel, key, 0);
    }
    void writeTo(plughost::midi::writer::MidiTrackWriter& track) {
        std::sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) {
                return a.tick < b.tick;
            }
            return a.kind != b.kind ? a.kind < b.kind : a.order < b.order;
        });
        uint32_t at = 0;
        for (const Event& e : events_) {
            const uint32_t delta = e.tick - at;
            at = e.tick;
            switch (e.kind) {
            case Event::NoteOff:
                track.noteOff(delta, e.channel, e.data1, e.data2);
                break;
            case Event::Controller:
                track.controller(delta, e.channel, e.data1, e.data2);
                break;
            case Event::Program:
                track.programChange(delta, e.channel, e.data1);
                break;
            case Event::NoteOn:
                track.noteOn(delta, e.channel, e.data1, e.data2);
                break;
            }
        }
    }
    uint32_t lastTick() const {
        uint32_t last = 0;
        for (const Event& e : events_) {
            last = std::max(last, e.tick);
        }
        return last;
    }

private:
    std::vector<Event> events_;
};

// A melodic channel's line: notes one after another (a chord now and then), rests between some,
// the key wandering within two octaves above `low`.
void melodicLine(Events& events, Generator& random, int channel, uint32_t end) {
    const int low = 36 + (channel % 8) * 4;
    int key = low + 12;
    uint32_t tick = uint32_t(random.between(0, 7)) * kEighth;
    while (true) {
        const uint32_t step = kLengths[size_t(random.between(0, int(kLengths.size()) - 1))];
        if (tick + step > end) {
            break;
        }
        if (random.between(0, 7) != 0) { // one step in eight is a rest
            const uint32_t length = random.between(0, 3) == 0 ? step / 2 : step;
            key = std::clamp(key + random.between(-5, 5), low, low + 24);
            const int velocity = random.between(50, 120);
            events.note(tick, length, channel, key, velocity);
            if (random.between(0, 5) == 0) { // a triad
                events.note(tick, length, channel, key + 4, velocity);
                events.note(tick, length, channel, key + 7, velocity);
            }
        }
        tick += step;
    }
}

// The hold pedal of a melodic channel: down 10 to 40 s, up 1 to 4 s, over and over.
void holdPedal(Events& events, Generator& random, int channel, uint32_t end) {
    uint32_t tick = uint32_t(random.between(0, 8)) * kTicksPerSecond;
    while (tick < end) {
        const uint32_t down = uint32_t(random.between(10, 40)) * kTicksPerSecond;
        const uint32_t up = uint32_t(random.between(1, 4)) * kTicksPerSecond;
        events.add(tick, Event::Controller, channel, 64, 127);
        const uint32_t release = std::min(tick + down, end);
        events.add(release, Event::Controller, channel, 64, 0);
        tick = release + up;
    }
}

// Drums on every eighth note: closed hi-hat throughout, bass drum on beats 1 and 3, snare on 2
// and 4, a crash cymbal on the first beat of every eighth bar.
void drums(Events& events, Generator& random, uint32_t end) {
    constexpr uint32_t kHit = 60;
    for (uint32_t eighth = 0; eighth * kEighth + kHit <= end; ++eighth) {
        const uint32_t tick = eighth * kEighth;
        events.note(tick, kHit, kDrumChannel, 42, random.between(60, 100));
        if (eighth % 4 == 0) {
            events.note(tick, kHit, kDrumChannel, 36, 110);
        } else if (eighth % 4 == 2) {
            events.note(tick, kHit, kDrumChannel, 38, random.between(90, 120));
        }
        if (eighth % 64 == 0) {
            events.note(tick, kHit * 4, kDrumChannel, 49, 100);
        }
    }
}

} // namespace

bool writeLongSong(const std::string& path) {
    const auto endTick = uint32_t(kLongSongSeconds * kTicksPerSecond);
    const uint32_t lastNoteTick = endTick - 2 * kTicksPerSecond;
    Generator random(0x5EED'1234'ABCD'0001ULL);
    Events events;
    for (int channel = 0; channel < 16; ++channel) {
        events.add(0, Event::Controller, channel, 0, 0);  // bank select, high 7 bits
        events.add(0, Event::Controller, channel, 32, 0); // bank select, low 7 bits
        events.add(0, Event::Controller, channel, 7, random.between(80, 110));
        events.add(0, Event::Controller, channel, 10, (channel * 37) % 128); // pans spread
        if (channel == kDrumChannel) {
            events.add(0, Event::Program, channel, 0);
            drums(events, random, lastNoteTick);
            continue;
        }
        for (uint32_t section = 0; section < endTick; section += kSectionTicks) {
            events.add(section, Event::Program, channel,
                       kPrograms[size_t(random.between(0, int(kPrograms.size()) - 1))]);
        }
        melodicLine(events, random, channel, lastNoteTick);
        holdPedal(events, random, channel, lastNoteTick);
    }
    plughost::midi::writer::MidiFileWriter file(0, kDivision);
    auto& track = file.addTrack();
    track.useRunningStatus(true).tempo(0, kMicrosPerQuarter);
    events.writeTo(track);
    track.meta(endTick - events.lastTick(), 0x2F, {}).endOfTrack(false);
    return file.writeTo(path);
}

} // namespace survey
