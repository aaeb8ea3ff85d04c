// A set of cells over the fixed grid: one bit a cell, allocated on the first
// add, iterated in key order (x ascending, then y).
#pragma once

#include "modes/mapgen/cells.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor::mapgen {

class CellSet {
public:
    static constexpr int kWords = 4096;

    CellSet() = default;
    CellSet(const CellSet& other);
    CellSet& operator=(const CellSet& other);
    CellSet(CellSet&&) noexcept = default;
    CellSet& operator=(CellSet&&) noexcept = default;

    // True when the cell was new. Throws std::out_of_range past the grid.
    bool add(std::int64_t x, std::int64_t y);
    bool add(Cell c) { return add(c.x, c.y); }
    bool has(std::int64_t x, std::int64_t y) const;
    bool has(Cell c) const { return has(c.x, c.y); }
    // True when the cell was there; false past the grid.
    bool remove(std::int64_t x, std::int64_t y);
    bool remove(Cell c) { return remove(c.x, c.y); }
    std::int32_t count() const { return count_; }

    // f(Cell) for every cell, in key order.
    template <class F>
    void forEach(F&& f) const {
        for (int w = firstWord_; w < endWord_; ++w) {
            std::uint64_t bits = words_[w];
            while (bits) {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                f(Cell{static_cast<std::int32_t>(w / 8 + kGridMin),
                       static_cast<std::int32_t>((w % 8) * 64 + bit + kGridMin)});
            }
        }
    }
    std::vector<Cell> cells() const;

    // The cell, its four side cells and its four corner cells are all in.
    bool deepIn(std::int64_t x, std::int64_t y) const;
    // Each of the four side cells is in.
    bool sidesIn(std::int64_t x, std::int64_t y) const;

private:
    static int wordOf(std::int64_t x, std::int64_t y) {
        return static_cast<int>((x - kGridMin) * 8 + (y - kGridMin) / 64);
    }
    static std::uint64_t bitOf(std::int64_t y) { return std::uint64_t{1} << ((y - kGridMin) % 64); }

    std::unique_ptr<std::uint64_t[]> words_;
    std::int32_t count_ = 0;
    int firstWord_ = kWords;
    int endWord_ = 0;
};

// The cell and its four side cells are in open and not in used.
bool unusedAround(const CellSet& open, const CellSet& used, std::int64_t x, std::int64_t y);

} // namespace qor::mapgen
