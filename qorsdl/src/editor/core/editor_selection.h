#pragma once

// What the editor has selected: five ordered sets. The least the editor
// object needs of a selection: pruning, emptiness, its element keys and its
// bounds.

#include "qorsdl/src/editor/core/element_locks.h"
#include "qorsdl/src/editor/document/map_document.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace qorsdl::editor {

struct Selection {
    std::set<std::uint32_t> objects;
    std::set<qor::mapedit::Cell> walls;
    std::set<std::pair<int, int>> tiles; // world tile x, y
    std::set<std::uint32_t> waypoints;
    std::set<std::uint32_t> polygons;

    bool empty() const {
        return objects.empty() && walls.empty() && tiles.empty() && waypoints.empty() && polygons.empty();
    }
    // Drops what the document no longer has.
    void prune(const qor::mapedit::MapDocument& doc);

    bool operator==(const Selection&) const = default;
};

KeySet selectionKeys(const Selection& selection);

// Min x, min y, max x, max y in world units; tiles and walls as 23-unit
// squares. None for an empty selection.
std::optional<std::array<float, 4>> selectionBounds(const qor::mapedit::MapDocument& doc, const Selection& selection);

} // namespace qorsdl::editor
