#include "host/render/DemoTune.h"

#include "host/midi/MidiMessage.h"

#include <algorithm>
#include <array>

namespace plughost::render {

namespace {

using midi::MessageType;
using midi::MidiMessage;

constexpr double kBeat = 0.5; // seconds

// The channels the tune plays (0-based in the messages): chords and arpeggio, bass, drums.
constexpr int32_t kKeys = 0;
constexpr int32_t kBass = 1;
constexpr int32_t kDrums = 9; // channel 10: percussion

void note(std::vector<SongMessage>& out, double beat, double beats, int key, int velocity,
          int32_t channel = kKeys) {
    out.push_back(
        {beat * kBeat, MidiMessage::make(MessageType::NoteOn, channel, key, velocity).packed()});
    out.push_back({(beat + beats) * kBeat,
                   MidiMessage::make(MessageType::NoteOff, channel, key, 64).packed()});
}

struct Bar {
    int bass;
    std::array<int, 4> chord;
    std::array<int, 8> arpeggio;
};
constexpr std::array<Bar, 4> kBars{{
    {36, {48, 52, 55, 60}, {72, 67, 64, 67, 76, 72, 67, 72}},
    {33, {45, 48, 52, 57}, {69, 64, 60, 64, 72, 69, 64, 69}},
    {29, {41, 45, 48, 53}, {65, 60, 57, 60, 69, 65, 60, 65}},
    {31, {43, 47, 50, 55}, {67, 62, 59, 62, 71, 67, 74, 79}},
}};

// The bass plays the demo SoundFont's square (program 2); the keys its layers (program 0).
// Every channel at full volume (CC7 127).
void setUpChannels(std::vector<SongMessage>& out) {
    out.push_back({0.0, MidiMessage::make(MessageType::ProgramChange, kBass, 2).packed()});
    for (const int32_t channel : {kKeys, kBass, kDrums}) {
        out.push_back(
            {0.0,
             MidiMessage::make(MessageType::Controller, channel, midi::CC_VOLUME, 127).packed()});
    }
}

// Bar b of four beats: bass, drums, chords and arpeggio.
void playBar(std::vector<SongMessage>& out, size_t b) {
    const double start = 4.0 * static_cast<double>(b);
    const Bar& bar = kBars[b];
    note(out, start, 4.0, bar.bass, 100, kBass);
    // Drums on the kit (bank 128): kick on 1 and 3, snare on 2 and 4, a hi-hat every half
    // beat.
    for (int beat = 0; beat < 4; ++beat) {
        note(out, start + beat, 0.25, beat % 2 == 0 ? 36 : 38, 100, kDrums);
        note(out, start + beat, 0.25, 42, 70, kDrums);
        note(out, start + beat + 0.5, 0.25, 42, 50, kDrums);
    }
    for (size_t i = 0; i < bar.chord.size(); ++i) {
        note(out, start, 3.5, bar.chord[i], 50 + 10 * static_cast<int>(i));
        note(out, start + 2.0, 2.0, bar.chord[i] + 12, 70);
    }
    for (size_t i = 0; i < bar.arpeggio.size(); ++i) {
        const int velocity = 40 + static_cast<int>((i * 37 + b * 11) % 88);
        note(out, start + 0.5 * static_cast<double>(i), 1.0, bar.arpeggio[i], velocity);
    }
}

} // namespace

std::vector<SongMessage> demoTune() {
    std::vector<SongMessage> out;
    setUpChannels(out);
    for (size_t b = 0; b < kBars.size(); ++b) {
        playBar(out, b);
    }
    // Program changes first, then note-offs before note-ons at the same time, so a repeated key
    // is struck again.
    std::stable_sort(out.begin(), out.end(), [](const SongMessage& a, const SongMessage& b) {
        if (a.seconds != b.seconds) {
            return a.seconds < b.seconds;
        }
        // Program changes and controllers before notes: both set up the channel.
        const auto rank = [](uint32_t message) {
            const MessageType type = MidiMessage(message).type();
            return type == MessageType::ProgramChange || type == MessageType::Controller
                       ? 0u
                       : static_cast<uint32_t>(type);
        };
        return rank(a.message) < rank(b.message);
    });
    return out;
}

} // namespace plughost::render
