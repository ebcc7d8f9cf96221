#include "bench/survey/OneNoteMidi.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <vector>

namespace survey {
namespace {

// 1000 ticks to the quarter note at the default tempo (120 bpm): one tick is 0.5 ms.
constexpr uint16_t kDivision = 1000;
constexpr double kTicksPerSecond = 2000.0;

void putVlq(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) {
        out.push_back(uint8_t(bytes[--n] | 0x80));
    }
    out.push_back(bytes[0]);
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

} // namespace

bool writeOneNoteMidi(const std::string& path, int channel, int bank, int program, int key) {
    const auto ch = uint8_t((channel - 1) & 0x0F);
    const auto msb = uint8_t(bank >= 128 ? 0 : bank);
    const auto noteOffTick = uint32_t(kNoteSeconds * kTicksPerSecond);
    const auto tailTicks = uint32_t(kTailSeconds * kTicksPerSecond);
    std::vector<uint8_t> track;
    const auto event = [&track](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        putVlq(track, delta);
        for (const uint8_t b : bytes) { // (an insert of the list trips GCC 12's -Warray-bounds)
            track.push_back(b);
        }
    };
    event(0, {uint8_t(0xB0 | ch), 0, msb}); // bank select, high 7 bits
    event(0, {uint8_t(0xB0 | ch), 32, 0});  // bank select, low 7 bits
    event(0, {uint8_t(0xC0 | ch), uint8_t(program)});
    event(0, {uint8_t(0x90 | ch), uint8_t(key), 127});
    event(noteOffTick, {uint8_t(0x80 | ch), uint8_t(key), 0});
    event(tailTicks, {0xFF, 0x2F, 0x00}); // end of track

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    file.push_back(uint8_t(kDivision >> 8));
    file.push_back(uint8_t(kDivision & 0xFF));
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBe32(file, uint32_t(track.size()));
    file.insert(file.end(), track.begin(), track.end());

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

} // namespace survey
