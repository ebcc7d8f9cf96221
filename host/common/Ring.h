// A double-ended run of items in one ring of slots: appended at the back, taken from the front,
// read by position. Unlike a deque it keeps its storage: taking from the front and appending at
// the back never allocate once the ring holds as many items as ever queued at once (reserve makes
// room up front, for a queue used on a real-time thread). Slots hold constructed items; a slot
// taken from keeps a moved-from item until it is written again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace plughost::common {

template <class T> class Ring {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    size_t capacity() const { return slots_.size(); }

    T& operator[](size_t i) { return slots_[(head_ + i) & mask()]; }
    const T& operator[](size_t i) const { return slots_[(head_ + i) & mask()]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(T item) {
        if (size_ == slots_.size()) {
            reserve(std::max<size_t>(slots_.size() * 2, 8));
        }
        (*this)[size_] = std::move(item);
        ++size_;
    }
    T pop_front() {
        T item = std::move(front());
        head_ = (head_ + 1) & mask();
        --size_;
        return item;
    }
    // Keeps the first `count` items.
    void truncate(size_t count) { size_ = std::min(size_, count); }
    void clear() {
        size_ = 0;
        head_ = 0;
    }
    // Room for `count` items (a power of two at least that) without growing.
    void reserve(size_t count) {
        size_t room = 1;
        while (room < count) {
            room *= 2;
        }
        if (room <= slots_.size()) {
            return;
        }
        std::vector<T> grown(room);
        for (size_t i = 0; i < size_; ++i) {
            grown[i] = std::move((*this)[i]);
        }
        slots_.swap(grown);
        head_ = 0;
    }

private:
    size_t mask() const { return slots_.empty() ? 0 : slots_.size() - 1; }

    std::vector<T> slots_; // a power of two of them, or none
    size_t head_ = 0;
    size_t size_ = 0;
};

} // namespace plughost::common
