#include "modes/mapgen/cell_map.h"

#include <algorithm>
#include <cstring>

namespace qor::mapgen {

CellMap::CellMap(const CellMap& other) {
    *this = other;
}

CellMap& CellMap::operator=(const CellMap& other) {
    if (this == &other)
        return *this;
    for (int p = 0; p < kPages; ++p) {
        if (!other.pages_[p]) {
            pages_[p].reset();
            continue;
        }
        if (!pages_[p])
            pages_[p] = std::make_unique<std::int16_t[]>(kPageCells);
        std::memcpy(pages_[p].get(), other.pages_[p].get(), kPageCells * sizeof(std::int16_t));
    }
    valued_ = other.valued_;
    return *this;
}

void CellMap::set(std::int64_t x, std::int64_t y, std::int16_t value) {
    valued_.add(x, y);
    std::unique_ptr<std::int16_t[]>& page = pages_[pageOf(x, y)];
    if (!page) {
        page = std::make_unique<std::int16_t[]>(kPageCells);
        std::fill_n(page.get(), kPageCells, std::int16_t{-1});
    }
    page[indexOf(x, y)] = value;
}

void CellMap::unset(std::int64_t x, std::int64_t y) {
    if (!valued_.remove(x, y))
        return;
    pages_[pageOf(x, y)][indexOf(x, y)] = -1;
}

std::int16_t CellMap::value(std::int64_t x, std::int64_t y) const {
    if (!inGrid(x, y))
        return -1;
    const std::unique_ptr<std::int16_t[]>& page = pages_[pageOf(x, y)];
    return page ? page[indexOf(x, y)] : std::int16_t{-1};
}

} // namespace qor::mapgen
