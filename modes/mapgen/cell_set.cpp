#include "modes/mapgen/cell_set.h"

#include <algorithm>
#include <cstring>

namespace qor::mapgen {

CellSet::CellSet(const CellSet& other) {
    *this = other;
}

CellSet& CellSet::operator=(const CellSet& other) {
    if (this == &other)
        return *this;
    if (other.words_) {
        if (!words_)
            words_ = std::make_unique<std::uint64_t[]>(kWords);
        std::memcpy(words_.get(), other.words_.get(), kWords * sizeof(std::uint64_t));
    } else if (words_) {
        std::memset(words_.get(), 0, kWords * sizeof(std::uint64_t));
    }
    count_ = other.count_;
    firstWord_ = other.firstWord_;
    endWord_ = other.endWord_;
    return *this;
}

bool CellSet::add(std::int64_t x, std::int64_t y) {
    requireInGrid(x, y);
    if (!words_)
        words_ = std::make_unique<std::uint64_t[]>(kWords);
    const int w = wordOf(x, y);
    const std::uint64_t bit = bitOf(y);
    if (words_[w] & bit)
        return false;
    words_[w] |= bit;
    ++count_;
    firstWord_ = std::min(firstWord_, w);
    endWord_ = std::max(endWord_, w + 1);
    return true;
}

bool CellSet::has(std::int64_t x, std::int64_t y) const {
    return words_ && inGrid(x, y) && (words_[wordOf(x, y)] & bitOf(y)) != 0;
}

bool CellSet::remove(std::int64_t x, std::int64_t y) {
    if (!has(x, y))
        return false;
    words_[wordOf(x, y)] &= ~bitOf(y);
    --count_;
    return true;
}

std::vector<Cell> CellSet::cells() const {
    std::vector<Cell> out;
    out.reserve(static_cast<std::size_t>(count_));
    forEach([&](Cell c) { out.push_back(c); });
    return out;
}

bool CellSet::deepIn(std::int64_t x, std::int64_t y) const {
    if (!has(x, y))
        return false;
    for (const Step& s : kSides)
        if (!has(x + s.dx, y + s.dy))
            return false;
    for (const Step& s : kCorners)
        if (!has(x + s.dx, y + s.dy))
            return false;
    return true;
}

bool CellSet::sidesIn(std::int64_t x, std::int64_t y) const {
    if (!inGrid(x, y))
        return false;
    for (const Step& s : kSides)
        if (!has(x + s.dx, y + s.dy))
            return false;
    return true;
}

bool unusedAround(const CellSet& open, const CellSet& used, std::int64_t x, std::int64_t y) {
    if (!open.has(x, y) || used.has(x, y))
        return false;
    for (const Step& s : kSides)
        if (!open.has(x + s.dx, y + s.dy) || used.has(x + s.dx, y + s.dy))
            return false;
    return true;
}

} // namespace qor::mapgen
