#include "host/midi/SystemExclusive.h"

#include <algorithm>
#include <array>

namespace plughost::midi {
namespace {

using Kind = SongWideMessage::Kind;

constexpr uint8_t kUniversalNonRealTime = 0x7E;
constexpr uint8_t kUniversalRealTime = 0x7F;
constexpr uint8_t kRoland = 0x41;
constexpr uint8_t kYamaha = 0x43;

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

// F0 7E dev 09 0n F7: General MIDI 1 on (n = 1), off (2), GM2 on (3).
SongWideMessage generalMidi(std::span<const uint8_t> m) {
    if (m.size() != 6 || m[3] != 0x09) {
        return {};
    }
    switch (m[4]) {
    case 0x01:
        return {Kind::GmOn};
    case 0x02:
        return {Kind::GmOff};
    case 0x03:
        return {Kind::Gm2On};
    default:
        return {};
    }
}

// F0 7F dev 04 01 ll mm F7: the master volume, 14 bits, low byte first.
SongWideMessage masterVolume(std::span<const uint8_t> m) {
    if (m.size() != 8 || m[3] != 0x04 || m[4] != 0x01) {
        return {};
    }
    return {Kind::MasterVolume, 0, m[5] | m[6] << 7};
}

// F0 41 dev 42 12 aa aa aa dd ... sum F7: a GS data set. The checksum makes the address, the
// data and itself add up to a multiple of 128.
SongWideMessage rolandGs(std::span<const uint8_t> m) {
    if (m.size() < 11 || m[3] != 0x42 || m[4] != 0x12) {
        return {};
    }
    const std::span<const uint8_t> summed = m.subspan(5, m.size() - 6);
    int32_t sum = 0;
    for (const uint8_t b : summed) {
        sum += b;
    }
    const std::span<const uint8_t> address = m.subspan(5, 3);
    const bool reset = startsWith(address, {0x40, 0x00, 0x7F}) && m.size() == 11 && m[8] == 0x00;
    const bool rhythm = address[0] == 0x40 && (address[1] & 0xF0) == 0x10 && address[2] == 0x15 &&
                        m.size() == 11 && m[8] <= 2;
    if (!reset && !rhythm) {
        return {};
    }
    if (sum % 128 != 0) {
        return {Kind::BadChecksum};
    }
    if (reset) {
        return {Kind::GsReset};
    }
    return {Kind::RhythmPart, channelOfGsPart(address[1] & 0x0F), m[8]};
}

// F0 43 1n 4C 00 00 7E 00 F7: XG System On.
SongWideMessage yamahaXg(std::span<const uint8_t> m) {
    const std::array<uint8_t, 6> on{0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    if (m.size() == 9 && (m[2] & 0xF0) == 0x10 && std::equal(on.begin(), on.end(), m.begin() + 3)) {
        return {Kind::XgOn};
    }
    return {};
}

} // namespace

SongWideMessage readSystemExclusive(std::span<const uint8_t> m) {
    if (m.size() < 4 || m.front() != 0xF0 || m.back() != 0xF7) {
        return {};
    }
    for (const uint8_t b : m.subspan(1, m.size() - 2)) {
        if (b & 0x80) {
            return {}; // a status byte inside: not one message
        }
    }
    switch (m[1]) {
    case kUniversalNonRealTime:
        return generalMidi(m);
    case kUniversalRealTime:
        return masterVolume(m);
    case kRoland:
        return rolandGs(m);
    case kYamaha:
        return yamahaXg(m);
    default:
        return {};
    }
}

} // namespace plughost::midi
