#pragma once

// The map's wall records by cell. A map brings tens of thousands of them and
// every wall test, ray and save looks them up by cell, so the cells of the
// 256 x 256 grid are found through a flat index (a record pointer and a
// presence bit per cell) and their records are kept in blocks, not one
// allocation each. The rare cells outside the grid sit in a sorted map. The
// presence bits live in the store itself and always exist, so the searches'
// and rays' test of a cell is one word read, with nothing to check first.
//
// A record stays where it is until its cell is erased, so pointers to it
// survive later insertions. Iteration runs in (x, y) order, grid and
// off-grid cells merged, and yields (cell, record) pairs.

#include "server/world/map_state.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qor::server {

inline constexpr std::size_t wallGridCells = static_cast<std::size_t>(wallGridSize) * wallGridSize;

class WallRecords {
public:
    using key_type = std::pair<std::int32_t, std::int32_t>;
    using value_type = std::pair<const key_type, WallCell>;

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = WallRecords::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iterator() = default;
        // A mutable iterator converts to a constant one.
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iterator(const Iterator<false>& other) : store_(other.store_), grid_(other.grid_), off_(other.off_) {}

        reference operator*() const { return onGrid() ? *store_->index_[grid_] : const_cast<reference>(*off_); }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            if (onGrid())
                grid_ = store_->nextOnGrid(grid_ + 1);
            else
                ++off_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return grid_ == other.grid_ && off_ == other.off_; }

    private:
        friend class WallRecords;
        friend class Iterator<!Const>;
        using OffIterator = std::map<key_type, WallCell>::const_iterator;

        Iterator(const WallRecords* store, std::size_t grid, OffIterator off) : store_(store), grid_(grid), off_(off) {}
        // Whether the current pair is the grid's: its cell comes before the
        // next off-grid one.
        bool onGrid() const {
            if (grid_ == wallGridCells)
                return false;
            if (off_ == store_->offGrid_.end())
                return true;
            return key_type{static_cast<std::int32_t>(grid_ / wallGridSize),
                            static_cast<std::int32_t>(grid_ % wallGridSize)} < off_->first;
        }

        const WallRecords* store_ = nullptr;
        std::size_t grid_ = wallGridCells;
        OffIterator off_{};
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    WallRecords();
    ~WallRecords();
    WallRecords(const WallRecords&) = delete;
    WallRecords& operator=(const WallRecords&) = delete;
    WallRecords(WallRecords&&) noexcept;
    WallRecords& operator=(WallRecords&&) noexcept;

    static bool onGridCell(std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < wallGridSize && y < wallGridSize;
    }
    static std::size_t gridIndex(std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(x) * wallGridSize + static_cast<std::size_t>(y);
    }

    // The cell's record, made in the default state if missing; true when made.
    std::pair<WallCell*, bool> emplace(std::int32_t x, std::int32_t y);
    // The cell's record, or null.
    WallCell* find(std::int32_t x, std::int32_t y) const {
        if (onGridCell(x, y))
            return index_.empty() ? nullptr : cellAt(gridIndex(x, y));
        return findOffGrid(x, y);
    }
    // Erases the cell's record; false when it had none.
    bool erase(std::int32_t x, std::int32_t y);

    // The grid by index (x * 256 + y): whether the cell has a record (any
    // index below 256 x 256).
    bool gridHas(std::size_t i) const { return ((bits_[i / 64] >> (i % 64)) & 1) != 0; }
    // The record of a cell that gridHas: its presence bit is set only while
    // the index holds the record.
    WallCell* gridRecord(std::size_t i) const { return &index_[i]->second; }
    // The first cell with a record on a line of the grid, walking from the
    // cell `from` to the cell `to` (either way, both ends included and within
    // the grid): along y at x = `line` (firstAlongY), or along x at y = `line`
    // (firstAlongX). The other coordinate of that cell, or -1 when there is
    // none. A ray's line of cells is passed a word of cells at a time.
    std::int32_t firstAlongY(std::int32_t line, std::int32_t from, std::int32_t to) const {
        return firstOnLine(bits_.data() + static_cast<std::size_t>(line) * lineWords, from, to);
    }
    std::int32_t firstAlongX(std::int32_t line, std::int32_t from, std::int32_t to) const {
        return firstOnLine(alongX_.data() + static_cast<std::size_t>(line) * lineWords, from, to);
    }

    // The presence bits of the cells from `from` to `to` (from <= to, both
    // within the grid, fewer than 64 apart) on the line along x at y =
    // `line`: bit k for the cell from + k. A box's row of cells is asked at
    // once.
    std::uint64_t bitsAlongX(std::int32_t line, std::int32_t from, std::int32_t to) const {
        const auto f = static_cast<std::uint32_t>(from), t = static_cast<std::uint32_t>(to);
        const std::uint64_t* words = alongX_.data() + static_cast<std::size_t>(line) * lineWords;
        std::uint64_t bits = words[f / 64] >> (f % 64);
        // Ends in two words lie less than 64 apart, so f is not a word's first.
        if (t / 64 != f / 64)
            bits |= words[t / 64] << (64 - f % 64);
        return bits & (~std::uint64_t{0} >> (63 - (t - f)));
    }

    std::size_t size() const { return gridCount_ + offGrid_.size(); }
    bool empty() const { return size() == 0; }

    iterator begin() { return {this, nextOnGrid(0), offGrid_.begin()}; }
    iterator end() { return {this, wallGridCells, offGrid_.end()}; }
    const_iterator begin() const { return {this, nextOnGrid(0), offGrid_.begin()}; }
    const_iterator end() const { return {this, wallGridCells, offGrid_.end()}; }

private:
    WallCell* cellAt(std::size_t i) const {
        value_type* pair = index_[i];
        return pair ? &pair->second : nullptr;
    }
    static constexpr std::size_t lineWords = wallGridSize / 64;
    static std::int32_t firstOnLine(const std::uint64_t* line, std::int32_t fromCell, std::int32_t toCell) {
        const auto from = static_cast<std::uint32_t>(fromCell), to = static_cast<std::uint32_t>(toCell);
        auto at = [](std::uint32_t word, int bit) {
            return static_cast<std::int32_t>(word * 64 + static_cast<std::uint32_t>(bit));
        };
        std::uint32_t word = from / 64;
        const std::uint32_t lastWord = to / 64;
        if (from <= to) {
            std::uint64_t bits = line[word] & (~std::uint64_t{0} << (from % 64));
            for (; word != lastWord; bits = line[++word])
                if (bits != 0)
                    return at(word, std::countr_zero(bits));
            bits &= ~std::uint64_t{0} >> (63 - to % 64);
            return bits != 0 ? at(word, std::countr_zero(bits)) : -1;
        }
        std::uint64_t bits = line[word] & (~std::uint64_t{0} >> (63 - from % 64));
        for (; word != lastWord; bits = line[--word])
            if (bits != 0)
                return at(word, 63 - std::countl_zero(bits));
        bits &= ~std::uint64_t{0} << (to % 64);
        return bits != 0 ? at(word, 63 - std::countl_zero(bits)) : -1;
    }
    // Sets or clears the presence bits of the grid cell (x, y).
    void setPresence(std::int32_t x, std::int32_t y, bool present) {
        auto put = [present](std::uint64_t& word, std::size_t bit) {
            word = present ? word | (std::uint64_t{1} << bit) : word & ~(std::uint64_t{1} << bit);
        };
        const std::size_t i = gridIndex(x, y), t = gridIndex(y, x);
        put(bits_[i / 64], i % 64);
        put(alongX_[t / 64], t % 64);
    }
    WallCell* findOffGrid(std::int32_t x, std::int32_t y) const;
    value_type* allocate(std::int32_t x, std::int32_t y);
    // The first grid index from `from` on with a record, or 256 x 256.
    std::size_t nextOnGrid(std::size_t from) const {
        if (gridCount_ == 0 || from >= wallGridCells)
            return wallGridCells;
        std::size_t word = from / 64;
        std::uint64_t bits = bits_[word] & (~std::uint64_t{0} << (from % 64));
        while (bits == 0) {
            if (++word == bits_.size())
                return wallGridCells;
            bits = bits_[word];
        }
        return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    }

    std::vector<value_type*> index_; // 256 x 256 once any grid record exists
    // The presence bits: of cell (x, y) at bit x * 256 + y, and again at
    // bit y * 256 + x in alongX_, where the cells along x lie side by side.
    std::array<std::uint64_t, wallGridCells / 64> bits_{}, alongX_{};
    std::size_t gridCount_ = 0;
    // Record storage: blocks that never move once made, and the records of
    // erased cells waiting for reuse.
    struct Block;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<value_type*> freed_;
    std::map<key_type, WallCell> offGrid_;
};

} // namespace qor::server
