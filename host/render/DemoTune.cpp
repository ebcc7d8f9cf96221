#include "host/render/DemoTune.h"

#include <algorithm>
#include <array>

namespace plughost::patch {

namespace {

constexpr double kBeat = 0.5; // seconds

void note(std::vector<SongMessage>& out, double beat, double beats, int key, int velocity) {
    const auto k = static_cast<uint32_t>(key);
    out.push_back({beat * kBeat, 0x90u | k << 8 | static_cast<uint32_t>(velocity) << 16});
    out.push_back({(beat + beats) * kBeat, 0x80u | k << 8 | 64u << 16});
}

} // namespace

std::vector<SongMessage> demoTune() {
    struct Bar {
        int bass;
        std::array<int, 4> chord;
        std::array<int, 8> arpeggio;
    };
    static const std::array<Bar, 4> bars{{
        {36, {48, 52, 55, 60}, {72, 67, 64, 67, 76, 72, 67, 72}},
        {33, {45, 48, 52, 57}, {69, 64, 60, 64, 72, 69, 64, 69}},
        {29, {41, 45, 48, 53}, {65, 60, 57, 60, 69, 65, 60, 65}},
        {31, {43, 47, 50, 55}, {67, 62, 59, 62, 71, 67, 74, 79}},
    }};
    std::vector<SongMessage> out;
    for (size_t b = 0; b < bars.size(); ++b) {
        const double start = 4.0 * static_cast<double>(b);
        const Bar& bar = bars[b];
        note(out, start, 4.0, bar.bass, 100);
        for (size_t i = 0; i < bar.chord.size(); ++i) {
            note(out, start, 3.5, bar.chord[i], 50 + 10 * static_cast<int>(i));
            note(out, start + 2.0, 2.0, bar.chord[i] + 12, 70);
        }
        for (size_t i = 0; i < bar.arpeggio.size(); ++i) {
            const int velocity = 40 + static_cast<int>((i * 37 + b * 11) % 88);
            note(out, start + 0.5 * static_cast<double>(i), 1.0, bar.arpeggio[i], velocity);
        }
    }
    // Note-offs before note-ons at the same time, so a repeated key is struck again.
    std::stable_sort(out.begin(), out.end(), [](const SongMessage& a, const SongMessage& b) {
        if (a.seconds != b.seconds) {
            return a.seconds < b.seconds;
        }
        return (a.message & 0xF0) < (b.message & 0xF0);
    });
    return out;
}

} // namespace plughost::patch
