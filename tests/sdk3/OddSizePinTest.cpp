// Int control pins on the processing side given values that are not 4 bytes long: whatever the
// size, storage or pointer, the pin keeps its value and reads nothing of the event's bytes (the
// pointed-to buffers below hold exactly the claimed bytes, so a read past them shows under ASan).
// The pin still counts as updated in that event group. (GUI int and float pins instead take up
// to 4 bytes over a zero value; see tests/guitools/OddSizeGuiPinTest.cpp.)
#include "tests/sdk3/RecorderFixture.h"

#include <cstdint>
#include <vector>

namespace sdk3test {
namespace {

using Storage = plughost::newer::ProcessingDriver::Storage;

constexpr int32_t kBefore = 41;

class OddSizeIntPinTest : public RecorderTest {
protected:
    // Pin A holds kBefore; then one block with the given event; returns AfterPinUpdates' view.
    AfterProbe after(const mp::MpEventRecord& record) {
        driver_->setInt(PIN_VALUE_A, kBefore, 0);
        driver_->processBlock(64);
        driver_->processEvents(64, {record});
        const std::vector<AfterProbe> probes = afterProbes();
        EXPECT_EQ(probes.size(), 2u);
        return probes.back();
    }
    static mp::MpEventRecord pinSet(int32_t size, const void* pointer) {
        mp::MpEventRecord r{};
        r.type = mp::EVT_PIN_SET;
        r.pinId = PIN_VALUE_A;
        r.size = size;
        r.dataPtr = const_cast<void*>(pointer);
        return r;
    }
};

TEST_F(OddSizeIntPinTest, ByPointerEverySizeButFourIsIgnored) {
    for (int32_t size : {0, 1, 2, 3, 5, 8, 64}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> exact(static_cast<size_t>(size), 0x5A);
        const AfterProbe p = after(pinSet(size, exact.empty() ? nullptr : exact.data()));
        EXPECT_EQ(p.valueA, kBefore);
        EXPECT_EQ(p.updatedMask, bit(PIN_VALUE_A));
        audio_.clearCalls();
    }
}

TEST_F(OddSizeIntPinTest, InlineEverySizeButFourIsIgnored) {
    for (int32_t size : {0, 1, 3, 5, 8, 9, 1000}) {
        SCOPED_TRACE(size);
        mp::MpEventRecord r = pinSet(size, nullptr);
        std::fill(std::begin(r.inlineData), std::end(r.inlineData), uint8_t(0x5A));
        const AfterProbe p = after(r);
        EXPECT_EQ(p.valueA, kBefore);
        audio_.clearCalls();
    }
}

TEST_F(OddSizeIntPinTest, NegativeSizeOrMissingBytesAreIgnored) {
    const int32_t four = 77;
    for (const mp::MpEventRecord& r :
         {pinSet(-1, &four), pinSet(-4, &four), pinSet(INT32_MIN, &four)}) {
        SCOPED_TRACE(r.size);
        EXPECT_EQ(after(r).valueA, kBefore);
        audio_.clearCalls();
    }
    // Four bytes by pointer still store.
    EXPECT_EQ(after(pinSet(4, &four)).valueA, four);
}

} // namespace
} // namespace sdk3test
