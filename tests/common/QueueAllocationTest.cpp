// The time-ordered queue allocates nothing once its room is reserved (counted by replacing the
// global allocation functions in this program: Linux only, as the other allocation counts).
#include "host/common/TimeOrderedQueue.h"
#include "tests/support/CountedAllocation.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A queue on a real-time thread: once room is reserved, block after block of items queued in
// order and out of order, merged and taken allocate nothing, however long it runs.
TEST(TimeOrderedQueue, QueueingAndTakingInReservedRoomAllocateNothing) {
    struct Item {
        uint64_t at = 0;
        int serial = 0;
    };
    plughost::common::TimeOrderedQueue<Item> queue;
    queue.reserve(64);
    const long before = testsupport::allocationsSoFar();
    int serial = 0;
    bool inOrder = true;
    for (uint64_t block = 0; block < 1000; ++block) {
        const uint64_t start = block * 64;
        // A later block's item, then this block's in reverse: they must be merged and sorted.
        queue.insert(Item{start + 100, serial++});
        for (int k = 20; k >= 0; k -= 4) {
            queue.insert(Item{start + uint64_t(k), serial++});
        }
        uint64_t last = 0;
        for (const Item& item : queue.take(start + 64)) {
            inOrder = inOrder && item.at >= last && item.at >= start && item.at < start + 64;
            last = item.at;
        }
    }
    EXPECT_EQ(testsupport::allocationsSoFar() - before, 0);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.size(), 1u); // the last block's later item
}

} // namespace
