// The host's one time-ordered queue: items kept in time order, those of one time in their order of
// arrival. Taken from the front one at a time, each in constant time, or as everything that falls
// before a time. Inserting in time order appends; an item for an earlier time is placed after
// every item of its time. A deque: taking from the front frees storage as it goes, and growing
// never moves what is queued.
//
//     TimeOrderedQueue<Pending> queue;          // Pending has a member `uint64_t at`
//     queue.insert(item);
//     for (Pending& p : queue.take(blockEnd)) { ... }
//
// TimeOf reads an item's time; by default its member `at`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace plughost::common {

struct MemberAt {
    template <class T> auto operator()(const T& item) const { return item.at; }
};

template <class T, class TimeOf = MemberAt> class TimeOrderedQueue {
public:
    using Time = std::invoke_result_t<TimeOf, const T&>;

    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }
    // Something falls before `end`.
    bool due(Time end) const { return !items_.empty() && TimeOf{}(items_.front()) < end; }

    void insert(T item) {
        const TimeOf timeOf{};
        if (items_.empty() || timeOf(items_.back()) <= timeOf(item)) {
            items_.push_back(std::move(item)); // the usual case: queued in time order
            return;
        }
        const auto place = std::upper_bound(
            items_.begin(), items_.end(), timeOf(item),
            [&timeOf](const Time& t, const T& other) { return t < timeOf(other); });
        items_.insert(place, std::move(item));
    }
    void clear() { items_.clear(); }

    // Takes the front item out (the queue must not be empty).
    T pop() {
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Takes out everything that falls before `end`, in order. The span stays valid until the next
    // take; its items may be moved from.
    std::span<T> take(Time end) {
        taken_.clear();
        while (due(end)) {
            taken_.push_back(pop());
        }
        return taken_;
    }
    // Takes out everything.
    std::span<T> takeAll() {
        taken_.clear();
        while (!items_.empty()) {
            taken_.push_back(pop());
        }
        return taken_;
    }

private:
    std::deque<T> items_;
    std::vector<T> taken_;
};

} // namespace plughost::common
