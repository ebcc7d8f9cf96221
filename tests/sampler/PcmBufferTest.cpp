// The buffer compressed SoundFonts are decoded into: sized up front, it must still keep every
// sample when a stream decodes longer than its stated length.
#include "sampler/soundfont/PcmBuffer.h"

#include <gtest/gtest.h>

using sampler::PcmBuffer;

TEST(PcmBuffer, GrowingPastTheReservedSizeKeepsEverySample) {
    PcmBuffer buffer;
    buffer.reserve(3);
    int16_t* first = buffer.append(2);
    first[0] = 11;
    first[1] = -12;
    int16_t* more = buffer.append(5000); // past the reservation
    for (int i = 0; i < 5000; ++i) {
        more[i] = int16_t(i);
    }
    buffer.truncate(4000); // a stream that stopped early gives back what it did not use
    buffer.appendZeros(2);
    ASSERT_EQ(buffer.size(), 4002u);
    const std::unique_ptr<uint8_t[]> storage = buffer.release();
    const auto* samples = reinterpret_cast<const int16_t*>(storage.get());
    EXPECT_EQ(samples[0], 11);
    EXPECT_EQ(samples[1], -12);
    EXPECT_EQ(samples[2], 0);
    EXPECT_EQ(samples[3999], 3997);
    EXPECT_EQ(samples[4000], 0);
    EXPECT_EQ(samples[4001], 0);
    EXPECT_EQ(buffer.size(), 0u);
}
