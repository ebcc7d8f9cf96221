// GUI float pins given values that are not 4 bytes long take the bytes that fit over a zero value
// and read nothing past what the host passed (the buffers below hold exactly the claimed bytes,
// so a read past them shows under ASan). Int pins follow the same rule (GuiPinTest.cpp); the
// processing side ignores such values instead (tests/sdk3/OddSizePinTest.cpp).
#include "GuiToolsFixture.h"

#include <cfloat>
#include <cstring>

namespace guitest {
namespace {

float floatOf(std::vector<uint8_t> bytes) {
    bytes.resize(4, 0);
    float f;
    std::memcpy(&f, bytes.data(), 4);
    return f;
}

// "My ZOR Float Redirect" copies each report on pin 0 to pin 1, so what pin 1 sends is what pin 0
// stored.
TEST(OddSizeGuiPin, FloatTakesUpToFourBytesOverZero) {
    const std::vector<uint8_t> half = bytesOf(0.5f);
    struct Case {
        const char* what;
        std::vector<uint8_t> reported;
        float stored;
    };
    const Case cases[] = {
        {"three bytes", {0, 0, 0x80}, floatOf({0, 0, 0x80})}, // FLT_MIN: the missing byte is 0
        {"one byte", {0x01}, floatOf({0x01})},
        {"eight bytes", {half[0], half[1], half[2], half[3], 0xFF, 0xFF, 0xFF, 0xFF}, 0.5f},
        {"five bytes", {half[0], half[1], half[2], half[3], 0x7F}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto gui = create(u"My ZOR Float Redirect");
        std::vector<uint8_t> exact = c.reported; // exactly the claimed bytes on the heap
        EXPECT_EQ(gui->reportRaw(0, static_cast<int32_t>(exact.size()), exact.data()), 0);
        EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(1, c.stored)}));
    }
    EXPECT_EQ(floatOf({0, 0, 0x80}), FLT_MIN);
}

TEST(OddSizeGuiPin, EmptyOrNegativeSizeStoresZero) {
    for (int32_t size : {0, -1, -4, INT32_MIN}) {
        SCOPED_TRACE(size);
        auto gui = create(u"My ZOR Float Redirect");
        gui->reportFloat(0, 0.25f);
        takeSends(*gui);
        const float bytes = 0.75f;
        gui->reportRaw(0, size, &bytes);
        EXPECT_EQ(takeSends(*gui), (std::vector<Sent>{sent(1, 0.0f)}));
    }
}

} // namespace
} // namespace guitest
