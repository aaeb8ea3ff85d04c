#pragma once

// Checks that the object grid's per-cell counts, row bits and seekable lists
// agree with its entries and their links. Each walks every entry (and, for
// the seekable lists, every cell): for tests only.

#include "server/world/object_grid.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qor::server {

namespace grid_checks {

// Whether counts and row bits agree with the box links of the entries that
// `counted` takes.
template <class Counted>
inline bool linkCountsHold(const ObjectGrid& grid, const std::vector<std::uint16_t>& links,
                           const std::array<std::array<std::uint64_t, 2>, gridCells>& rows, Counted&& counted) {
    std::vector<std::uint16_t> counts(links.size());
    for (std::size_t i = 0; i < grid.entries.size(); ++i) {
        const GridEntry& e = grid.entries[i];
        if (!e.inUse || !e.linked || e.fixedBox || !counted(static_cast<std::uint32_t>(i)))
            continue;
        for (std::size_t slot = 1; slot <= e.boxLinks; ++slot)
            ++counts[static_cast<std::size_t>(e.links[slot].cx * gridCells + e.links[slot].cy)];
    }
    if (counts != links)
        return false;
    for (int cx = 0; cx < gridCells; ++cx)
        for (int cy = 0; cy < gridCells; ++cy) {
            const bool bit = (rows[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx / 64)] >> (cx % 64)) & 1;
            if (bit != (counts[static_cast<std::size_t>(cx * gridCells + cy)] != 0))
                return false;
        }
    return true;
}

} // namespace grid_checks

inline bool seekableCountsHold(const ObjectGrid& grid) {
    for (std::size_t i = 0; i < grid.entries.size(); ++i)
        if (grid.entries[i].inUse && grid.shouldBeSeekable(static_cast<std::uint32_t>(i)) != (grid.seekable[i] != 0))
            return false;
    if (!grid_checks::linkCountsHold(grid, grid.seekableLinks, grid.seekableRows,
                                     [&](std::uint32_t i) { return grid.shouldBeSeekable(i); }))
        return false;
    // Each cell's seekable list: its box list's seekable links, in order,
    // linked both ways.
    for (std::size_t cell = 0; cell < grid.cells.size(); ++cell) {
        std::uint32_t sought = grid.cells[cell][3], before = 0;
        for (std::uint32_t v = grid.cells[cell][1]; v != 0; v = grid.linkNext[v - 1]) {
            if (!grid.seekable[(v - 1) / 5])
                continue;
            if (sought != v || grid.seekPrev[v - 1] != before)
                return false;
            before = v;
            sought = grid.seekNext[v - 1];
        }
        if (sought != 0)
            return false;
    }
    return true;
}

inline bool shadowCountsHold(const ObjectGrid& grid) {
    return grid_checks::linkCountsHold(grid, grid.shadowLinks, grid.shadowRows,
                                       [&](std::uint32_t i) { return grid.shadowMarks[i] != 0; });
}

inline bool missileCountsHold(const ObjectGrid& grid) {
    std::vector<std::uint16_t> counts(grid.missileLinks.size());
    for (std::size_t i = 0; i < grid.entries.size(); ++i) {
        const GridEntry& e = grid.entries[i];
        if (e.inUse && e.linked && (grid.queryEntries[i].classes & object_class::MISSILE))
            ++counts[static_cast<std::size_t>(e.links[0].cx * gridCells + e.links[0].cy)];
    }
    if (counts != grid.missileLinks)
        return false;
    for (int cx = 0; cx < gridCells; ++cx)
        for (int cy = 0; cy < gridCells; ++cy) {
            const bool bit =
                (grid.missileRows[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx / 64)] >> (cx % 64)) & 1;
            if (bit != (counts[static_cast<std::size_t>(cx * gridCells + cy)] != 0))
                return false;
        }
    return true;
}

} // namespace qor::server
