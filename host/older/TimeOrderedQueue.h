// Items kept in time order (those of one time in their order of arrival) and taken from the front
// one at a time, each in constant time: the front is a read position in the storage, and the
// taken items are dropped in one move once they make up half of it. Inserting in time order
// appends; an item for an earlier time is placed after every item of its time.
//
// T has a member `uint64_t at`, the time it is for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plughost::older {

template <class T> class TimeOrderedQueue {
public:
    bool empty() const { return head_ == items_.size(); }
    size_t size() const { return items_.size() - head_; }
    const T& front() const { return items_[head_]; }

    void insert(const T& item) {
        const auto place =
            std::upper_bound(items_.begin() + std::ptrdiff_t(head_), items_.end(), item.at,
                             [](uint64_t t, const T& other) { return t < other.at; });
        items_.insert(place, item);
    }

    // Takes the front item out (the queue must not be empty).
    T pop() {
        T item = items_[head_++];
        if (head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        } else if (head_ >= kCompactAfter && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        return item;
    }

private:
    // Below this many taken items the storage is left as it is until it empties.
    static constexpr size_t kCompactAfter = 1024;

    std::vector<T> items_;
    size_t head_ = 0; // the front item's index
};

} // namespace plughost::older
