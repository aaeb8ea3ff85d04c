#pragma once

// The objects one client holds an update record of: ids up to 65535 in a bit
// vector grown on demand, larger ones in an ordered set.

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace qor::server {

class KnownObjects {
public:
    bool contains(std::uint32_t id) const {
        if (id <= 0xFFFF) {
            const std::size_t word = id >> 6;
            return word < bits_.size() && (bits_[word] >> (id & 63) & 1) != 0;
        }
        return large_.count(id) != 0;
    }
    void insert(std::uint32_t id) {
        if (id <= 0xFFFF) {
            const std::size_t word = id >> 6;
            if (word >= bits_.size())
                bits_.resize(word + 1, 0);
            bits_[word] |= std::uint64_t{1} << (id & 63);
        } else {
            large_.insert(id);
        }
    }
    // Whether the id was there.
    bool erase(std::uint32_t id) {
        if (!contains(id))
            return false;
        if (id <= 0xFFFF)
            bits_[id >> 6] &= ~(std::uint64_t{1} << (id & 63));
        else
            large_.erase(id);
        return true;
    }
    // Emptied, keeping the bit vector's capacity.
    void clear() {
        std::fill(bits_.begin(), bits_.end(), 0);
        large_.clear();
    }
    // Calls f(id) for every id in ascending order, small ids first; f may erase the id it is given.
    template <class F>
    void forEach(F&& f) {
        for (std::size_t w = 0; w < bits_.size(); ++w) {
            std::uint64_t word = bits_[w];
            while (word) {
                const int b = __builtin_ctzll(word);
                word &= word - 1;
                f(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(b)));
            }
        }
        const std::vector<std::uint32_t> large(large_.begin(), large_.end());
        for (std::uint32_t id : large)
            f(id);
    }

private:
    std::vector<std::uint64_t> bits_;
    std::set<std::uint32_t> large_;
};

} // namespace qor::server
