// The check that keeps damaged comment headers away from the Ogg Vorbis decoder: lengths that
// would not fit in the header's own packet are refused (the decoder would size allocations from
// them with wrapping arithmetic).
#include "sampler/soundfont/VorbisHeaderCheck.h"
#include "tests/support/VorbisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using sf2::writer::Bytes;

namespace {

// Offset of the comment header packet ("\x03vorbis") in the stream.
size_t commentPacket(const Bytes& stream) {
    const char tag[] = "\x03vorbis";
    const auto at = std::search(stream.begin(), stream.end(), tag, tag + 7);
    return size_t(at - stream.begin());
}

void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

uint32_t getU32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

} // namespace

TEST(VorbisHeaderCheck, RefusesCommentHeadersThatDoNotFitTheirPacket) {
    const Bytes tone = testsupport::vorbisTone441();
    const size_t packet = commentPacket(tone);
    ASSERT_LT(packet, tone.size());
    const size_t vendorAt = packet + 7;
    const size_t countAt = vendorAt + 4 + getU32(tone, vendorAt);

    auto with = [&](size_t at, uint32_t value) {
        Bytes b = tone;
        putU32(b, at, value);
        return b;
    };
    Bytes notOgg = tone;
    std::memcpy(notOgg.data(), "OggX", 4);
    const struct {
        const char* name;
        Bytes stream;
        bool fits;
    } cases[] = {
        {"as encoded", tone, true},
        {"vendor length wraps", with(vendorAt, 0xFFFFFFFF), false},
        {"vendor length past the packet", with(vendorAt, 5000), false},
        {"comment count past the packet", with(countAt, 0x40000000), false},
        {"first comment length wraps", with(countAt + 4, 0x7FFFFFFF), false},
        {"cut inside the comment header", Bytes(tone.begin(), tone.begin() + long(packet) + 9),
         false},
        {"not an Ogg page", notOgg, false},
        {"empty", Bytes{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sampler::vorbisCommentHeaderFits(c.stream.data(), c.stream.size()), c.fits)
            << c.name;
    }
}
