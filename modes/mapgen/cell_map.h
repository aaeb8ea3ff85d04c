// A map from cells of the fixed grid to small whole numbers, in pages of
// 64 x 64 cells made on first write; -1 is no value.
#pragma once

#include "modes/mapgen/cell_set.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qor::mapgen {

class CellMap {
public:
    static constexpr int kPages = 64;
    static constexpr int kPageCells = 4096;

    CellMap() = default;
    CellMap(const CellMap& other);
    CellMap& operator=(const CellMap& other);

    // Throws std::out_of_range past the grid.
    void set(std::int64_t x, std::int64_t y, std::int16_t value);
    void set(Cell c, std::int16_t value) { set(c.x, c.y, value); }
    void unset(std::int64_t x, std::int64_t y);
    // -1 past the grid or where nothing is stored.
    std::int16_t value(std::int64_t x, std::int64_t y) const;
    std::int16_t value(Cell c) const { return value(c.x, c.y); }
    const CellSet& valued() const { return valued_; }

private:
    static int pageOf(std::int64_t x, std::int64_t y) {
        return static_cast<int>((x - kGridMin) / 64 * 8 + (y - kGridMin) / 64);
    }
    static int indexOf(std::int64_t x, std::int64_t y) {
        return static_cast<int>((x - kGridMin) % 64 * 64 + (y - kGridMin) % 64);
    }

    std::array<std::unique_ptr<std::int16_t[]>, kPages> pages_;
    CellSet valued_;
};

} // namespace qor::mapgen
