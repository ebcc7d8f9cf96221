// The older-interface host's event queue: items come out by time, those of one time in the order
// they went in, however inserts (in time order or before later items) and takes interleave.
#include "host/older/TimeOrderedQueue.h"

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
    plughost::older::TimeOrderedQueue<Item> queue;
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

} // namespace
