#pragma once

// A list of records in order of creation with a fixed capacity: a full list
// drops its oldest record for a new one in constant time.

#include <cstddef>
#include <vector>

namespace qorsdl {

template <typename T>
class ParticleRing {
public:
    explicit ParticleRing(std::size_t capacity) : capacity_(capacity) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T& operator[](std::size_t i) { return storage_[slot(i)]; }
    const T& operator[](std::size_t i) const { return storage_[slot(i)]; }
    T& back() { return (*this)[size_ - 1]; }

    // Appends `value`, dropping the oldest record when the list is full.
    T& push(const T& value) {
        if (size_ == capacity_) {
            storage_[head_] = value;
            head_ = (head_ + 1) % capacity_;
            return back();
        }
        const std::size_t s = slot(size_);
        if (s == storage_.size())
            storage_.push_back(value);
        else
            storage_[s] = value;
        ++size_;
        return storage_[s];
    }

    // Removes the records `drop` answers true for, keeping the order.
    template <typename Drop>
    void removeIf(Drop drop) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            T& item = (*this)[i];
            if (drop(item))
                continue;
            if (kept != i)
                (*this)[kept] = std::move(item);
            ++kept;
        }
        size_ = kept;
    }

    void clear() {
        storage_.clear();
        head_ = 0;
        size_ = 0;
    }

private:
    std::size_t slot(std::size_t i) const { return (head_ + i) % capacity_; }

    std::size_t capacity_;
    std::vector<T> storage_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace qorsdl
