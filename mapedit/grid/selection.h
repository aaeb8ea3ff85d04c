#pragma once

// The editor's selection: five ordered sets of plain keys. A member may name
// something the document no longer has until the selection is pruned.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace qor::mapedit {

struct Selection {
    std::set<std::uint32_t> objects{};
    std::set<Cell> walls{};
    std::set<FloorCell> tiles{};
    std::set<std::uint32_t> waypoints{};
    std::set<std::uint32_t> polygons{};

    bool empty() const;
    // The members of all five sets.
    std::size_t size() const;

    // Drops every member the document no longer has.
    void prune(const MapDocument& doc);
    // Union.
    void add(const Selection& other);
    // Removes every member of the other selection.
    void subtract(const Selection& other);
    // Removes the other's members that are present, adds those that are not.
    void toggle(const Selection& other);

    bool operator==(const Selection&) const = default;
};

} // namespace qor::mapedit
