// The host's time-ordered queue (the older-interface host's events, the patch nodes' pending
// inputs, the newer-interface driver's events): items come out by time, those of one time in the
// order they went in, however inserts (in time order or before later items) and takes interleave.
#include "host/common/TimeOrderedQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Item {
    uint64_t at;
    int serial; // order of insertion
};

TEST(TimeOrderedQueue, TakesByTimeThenInsertionOrderHoweverInsertsAndTakesInterleave) {
    std::mt19937 random(7);
    plughost::common::TimeOrderedQueue<Item> queue;
    std::vector<Item> model; // kept in the expected order
    std::vector<Item> taken;
    std::vector<Item> expected;
    uint64_t now = 0;
    int serial = 0;
    // Bursts of items at few times (ties), some before the latest, and takes of varying length;
    // more goes in than comes out, so the queue grows to thousands of items.
    for (int round = 0; round < 400; ++round) {
        const int inserts = static_cast<int>(random() % 60);
        for (int i = 0; i < inserts; ++i) {
            const Item item{now + random() % 8, serial++};
            queue.insert(item);
            const auto place = std::upper_bound(model.begin(), model.end(), item.at,
                                                [](uint64_t t, const Item& m) { return t < m.at; });
            model.insert(place, item);
        }
        const size_t takes = std::min<size_t>(random() % 40, model.size());
        for (size_t i = 0; i < takes; ++i) {
            ASSERT_FALSE(queue.empty());
            EXPECT_EQ(queue.front().serial, model.front().serial);
            taken.push_back(queue.pop());
            expected.push_back(model.front());
            model.erase(model.begin());
            now = expected.back().at; // nothing is queued before what was taken
        }
        ASSERT_EQ(queue.size(), model.size());
    }
    while (!queue.empty()) {
        taken.push_back(queue.pop());
    }
    expected.insert(expected.end(), model.begin(), model.end());
    ASSERT_EQ(taken.size(), expected.size());
    ASSERT_GT(taken.size(), 8000u);
    for (size_t i = 0; i < taken.size(); ++i) {
        ASSERT_EQ(taken[i].serial, expected[i].serial) << i;
    }
}

// Taking everything before a time, on a queue whose items tell their time through a projection
// that may be negative (block offsets of events that came late).
struct Offset {
    int32_t time;
    int serial;
};
struct OffsetTime {
    int32_t operator()(const Offset& o) const { return o.time; }
};

TEST(TimeOrderedQueue, TakeBeforeATimeLeavesTheRestAndKeepsTiesInArrivalOrder) {
    plughost::common::TimeOrderedQueue<Offset, OffsetTime> queue;
    const Offset in[] = {{5, 0}, {-3, 1}, {5, 2}, {0, 3}, {9, 4}, {-3, 5}, {5, 6}};
    for (const Offset& o : in) {
        queue.insert(o);
    }
    const struct {
        int32_t end;
        std::vector<int> serials;
    } takes[] = {{-3, {}}, {1, {1, 5, 3}}, {1, {}}, {6, {0, 2, 6}}, {100, {4}}};
    for (const auto& take : takes) {
        std::vector<int> serials;
        for (const Offset& o : queue.take(take.end)) {
            serials.push_back(o.serial);
        }
        EXPECT_EQ(serials, take.serials) << "before " << take.end;
    }
    EXPECT_TRUE(queue.empty());
    queue.insert({2, 7});
    queue.insert({1, 8});
    ASSERT_EQ(queue.takeAll().size(), 2u);
    EXPECT_TRUE(queue.empty());
}

} // namespace
