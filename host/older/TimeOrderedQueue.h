// Items kept in time order (those of one time in their order of arrival) and taken from the front
// one at a time, each in constant time. Inserting in time order appends; an item for an earlier
// time is placed after every item of its time. A deque: taking from the front frees storage as it
// goes, and growing never moves what is queued.
//
// T has a member `uint64_t at`, the time it is for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>

namespace plughost::older {

template <class T> class TimeOrderedQueue {
public:
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const T& front() const { return items_.front(); }

    void insert(const T& item) {
        if (items_.empty() || items_.back().at <= item.at) {
            items_.push_back(item); // the usual case: queued in time order
            return;
        }
        const auto place =
            std::upper_bound(items_.begin(), items_.end(), item.at,
                             [](uint64_t t, const T& other) { return t < other.at; });
        items_.insert(place, item);
    }

    // Takes the front item out (the queue must not be empty).
    T pop() {
        T item = items_.front();
        items_.pop_front();
        return item;
    }

private:
    std::deque<T> items_;
};

} // namespace plughost::older
