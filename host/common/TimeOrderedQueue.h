// The host's one time-ordered queue: items kept in time order, those of one time in their order of
// arrival. Taken from the front one at a time, each in constant time, or as everything that falls
// before a time. Inserting in time order appends; an item for an earlier time is placed after
// every item of its time. A ring (common::Ring): once it has held as many items as it will hold
// at once (or `reserve` made the room), queueing and taking allocate nothing, so a queue may live
// on a real-time thread.
//
// Items that arrive out of order wait in a run of their own, in their order of arrival, until the
// queue is next read; then the run is sorted by time (keeping that order within a time) and merged
// into the part of the queue it reaches, in one pass. So a burst of k items that lands in front of
// n queued ones costs k log k + n, not k x n (a node handed one output's events after another's,
// both spanning the same stretch of time).
//
//     TimeOrderedQueue<Pending> queue;          // Pending has a member `uint64_t at`
//     queue.insert(item);
//     for (Pending& p : queue.take(blockEnd)) { ... }
//
// TimeOf reads an item's time; by default its member `at`.
#pragma once

#include "host/common/Ring.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

    bool empty() const { return items_.empty() && arrived_.empty(); }
    size_t size() const { return items_.size() + arrived_.size(); }
    const T& front() const {
        settle();
        return items_.front();
    }
    const T& back() const {
        settle();
        return items_.back();
    }
    // Something falls before `end`.
    bool due(Time end) const {
        settle();
        return !items_.empty() && TimeOf{}(items_.front()) < end;
    }

    void insert(T item) {
        const TimeOf timeOf{};
        if (arrived_.empty() && (items_.empty() || timeOf(items_.back()) <= timeOf(item))) {
            items_.push_back(std::move(item)); // the usual case: queued in time order
            return;
        }
        arrived_.push_back(std::move(item)); // merged in when the queue is next read
    }
    void clear() {
        items_.clear();
        arrived_.clear();
    }
    // Room for `count` items queued at once, arriving out of order and taken in one go, without
    // allocating.
    void reserve(size_t count) {
        items_.reserve(count);
        arrived_.reserve(count);
        later_.reserve(count);
        taken_.reserve(count);
    }

    // Takes the front item out (the queue must not be empty).
    T pop() {
        settle();
        return items_.pop_front();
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
        settle();
        taken_.clear();
        while (!items_.empty()) {
            taken_.push_back(pop());
        }
        return taken_;
    }

private:
    // The items that arrived out of order, merged into items_: sorted by time (stable, so their
    // order of arrival holds within a time), then merged with the queued items from the first
    // one later than the earliest of them (the queued ones first within a time: they came
    // earlier).
    void settle() const {
        if (arrived_.empty()) {
            return;
        }
        const TimeOf timeOf{};
        const auto byTime = [&timeOf](const T& a, const T& b) { return timeOf(a) < timeOf(b); };
        if (arrived_.size() <= kInsertionSortMost) {
            // In place, allocating nothing (a few items are the usual run).
            for (size_t i = 1; i < arrived_.size(); ++i) {
                for (size_t j = i; j > 0 && byTime(arrived_[j], arrived_[j - 1]); --j) {
                    std::swap(arrived_[j], arrived_[j - 1]);
                }
            }
        } else {
            std::stable_sort(arrived_.begin(), arrived_.end(), byTime);
        }
        // The first queued item later than the earliest arrival.
        const Time earliest = timeOf(arrived_.front());
        size_t from = 0;
        size_t to = items_.size();
        while (from < to) {
            const size_t middle = from + (to - from) / 2;
            if (timeOf(items_[middle]) <= earliest) {
                from = middle + 1;
            } else {
                to = middle;
            }
        }
        later_.clear();
        for (size_t i = from; i < items_.size(); ++i) {
            later_.push_back(std::move(items_[i]));
        }
        items_.truncate(from);
        // The queued ones first within a time: they came earlier.
        size_t a = 0;
        size_t b = 0;
        while (a < later_.size() || b < arrived_.size()) {
            if (b == arrived_.size() || (a < later_.size() && !byTime(arrived_[b], later_[a]))) {
                items_.push_back(std::move(later_[a++]));
            } else {
                items_.push_back(std::move(arrived_[b++]));
            }
        }
        later_.clear();
        arrived_.clear();
    }

    // Reading the queue merges what arrived out of order: the order of the items is all a
    // reader sees, so the const accessors may do it.
    static constexpr size_t kInsertionSortMost = 32;
    mutable Ring<T> items_;
    mutable std::vector<T> arrived_; // out of order, in their order of arrival
    mutable std::vector<T> later_;   // settle's scratch: the queued items it merges with
    std::vector<T> taken_;
};

} // namespace plughost::common
