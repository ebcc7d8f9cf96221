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

namespace {

// An item that counts how often items are moved or copied: the work the queue does to keep them
// in order.
struct Counted {
    static inline int64_t moves = 0;
    uint64_t at = 0;
    int serial = 0;
    Counted() = default;
    Counted(uint64_t time, int s) : at(time), serial(s) {}
    Counted(const Counted& o) : at(o.at), serial(o.serial) { ++moves; }
    Counted(Counted&& o) noexcept : at(o.at), serial(o.serial) { ++moves; }
    Counted& operator=(const Counted& o) {
        at = o.at;
        serial = o.serial;
        ++moves;
        return *this;
    }
    Counted& operator=(Counted&& o) noexcept {
        at = o.at;
        serial = o.serial;
        ++moves;
        return *this;
    }
    ~Counted() = default;
};

// A node handed one output's events and then another's over the same stretch of time (a voice
// bank: n notes at 0 .. n-1, then their n voice numbers at 0 .. n-1): the second run lands in
// front of the first, item by item. The queue must take it in a bounded number of moves per item
// (not one per queued item each time), and still hand out each time's items in arrival order.
TEST(TimeOrderedQueue, ARunInsertedInFrontOfQueuedItemsCostsAFewMovesPerItem) {
    constexpr int n = 4000;
    plughost::common::TimeOrderedQueue<Counted> queue;
    for (int i = 0; i < n; ++i) {
        queue.insert(Counted(uint64_t(i), i));
    }
    Counted::moves = 0;
    for (int i = 0; i < n; ++i) {
        queue.insert(Counted(uint64_t(i), n + i));
    }
    ASSERT_EQ(queue.size(), size_t(2 * n));
    EXPECT_EQ(queue.front().serial, 0); // reading settles the order
    EXPECT_LT(Counted::moves, int64_t(40) * n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(queue.pop().serial, i) << i; // the queued item of time i first
        ASSERT_EQ(queue.pop().serial, n + i) << i;
    }
    EXPECT_TRUE(queue.empty());
}

} // namespace
