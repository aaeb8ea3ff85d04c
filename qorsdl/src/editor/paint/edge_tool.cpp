// The edge tool's gesture: Add puts the chosen edge on top of a tile's
// edges, Remove takes the last one (or a whole set) off, and an Auto drag
// gives the crossed tiles their automatic edges again on release. Tiles
// edited by hand can be marked, so that the brush's auto-edge leaves them.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "mapedit/commands/edge_pieces.h"
#include "mapedit/commands/floor_variants.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <algorithm>

namespace qorsdl::editor {
namespace {

const qor::things::EdgeRecord* edgeSetOf(const qor::things::ThingDb* things, int index) {
    if (!things || index < 0 || static_cast<std::size_t>(index) >= things->edges.size())
        return nullptr;
    return &things->edges[static_cast<std::size_t>(index)];
}

qor::mapedit::Edit tileEdit(qor::mapedit::FloorCell cell, const qor::map::FloorTile& tile, std::string label) {
    qor::mapedit::TilesOp op;
    op.changes.push_back(qor::mapedit::TileChange{cell.x, cell.y, tile});
    qor::mapedit::Edit edit;
    edit.label = std::move(label);
    edit.ops.push_back(std::move(op));
    return edit;
}

} // namespace

int edgeDirectionCount(const qor::things::EdgeRecord& set) {
    return 2 * (static_cast<int>(set.columns) + static_cast<int>(set.rows));
}

std::string edgeDirectionName(const qor::things::EdgeRecord& set, int direction) {
    const std::string_view name = qor::mapedit::edgePieceClassName(
        qor::mapedit::edgePieceClass(qor::mapedit::edgeWidth(set), qor::mapedit::edgeHeight(set), direction));
    return name.empty() ? std::string("?") : std::string(name);
}

void PaintTools::edgeGesture(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick) {
    MapEditor& e = editor_;
    const auto cell = qor::mapedit::tileAt({world[0], world[1]});
    if (rightClick) {
        rightClick = false;
        if (cell)
            removeEdges(*cell, mouse.shift);
        return;
    }
    if (hovered && mouse.clicked) {
        if (mouse.alt) {
            eyedropper(world, mouse.shift);
            return;
        }
        if (!cell)
            return;
        switch (edge.mode) {
            case 2:
                removeEdges(*cell, mouse.shift);
                return;
            case 1:
                addEdge(*cell);
                return;
            default:
                edge.dragSet.insert(*cell);
                return;
        }
    }
    if (edge.dragSet.empty())
        return;
    if (mouse.down) {
        if (cell)
            edge.dragSet.insert(*cell);
        return;
    }
    std::set<qor::mapedit::FloorCell> cells = std::move(edge.dragSet);
    edge.dragSet.clear();
    const qor::things::ThingDb* things = e.context.things;
    if (!things || !e.floorTools)
        return;
    // The user asked for automatic edges there: the marks go.
    for (const auto c : cells)
        e.floorTools->state.handEdited.erase(c);
    e.apply(qor::mapedit::autoEdge(e.document, *things, e.floorTools->rules, autoEdgeOptions(), cells,
                                   e.floorTools->state.handEdited));
}

void PaintTools::addEdge(qor::mapedit::FloorCell cell) {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const qor::map::FloorTile* tile = e.document.tileAt(cell.x, cell.y);
    if (!tile) {
        e.setStatus("No tile there to put an edge on");
        return;
    }
    const qor::things::EdgeRecord* set = edgeSetOf(things, edge.edgeSet);
    if (!set) {
        // A set the database lacks (none at all, or one taken from a
        // crafted map) has no name to show and no images to draw.
        e.setStatus("There is no edge set " + std::to_string(edge.edgeSet));
        return;
    }
    if (edge.direction < 0 || edge.direction >= edgeDirectionCount(*set)) {
        e.setStatus(set->name + " has no direction " + std::to_string(edge.direction));
        return;
    }
    qor::map::TileEdge added;
    added.tile = static_cast<std::uint8_t>(edge.blendFloor);
    added.variation = static_cast<std::uint16_t>(qor::mapedit::alignedVariant(
        qor::mapedit::floorAlignment(e.document, *things), *things, edge.blendFloor, cell.x, cell.y));
    added.edge = static_cast<std::uint8_t>(edge.edgeSet);
    added.direction = static_cast<std::uint8_t>(edge.direction);
    if (std::find(tile->edges.begin(), tile->edges.end(), added) != tile->edges.end()) {
        e.setStatus("That edge is on the tile already");
        return;
    }
    qor::map::FloorTile changed = *tile;
    changed.edges.push_back(added);
    if (edge.markHandEdited && e.floorTools)
        e.floorTools->state.handEdited.insert(cell);
    e.apply(tileEdit(cell, changed, "Add a " + set->name + " edge"));
}

void PaintTools::removeEdges(qor::mapedit::FloorCell cell, bool wholeSet) {
    MapEditor& e = editor_;
    const qor::map::FloorTile* tile = e.document.tileAt(cell.x, cell.y);
    if (!tile || tile->edges.empty())
        return;
    const qor::things::EdgeRecord* set = edgeSetOf(e.context.things, edge.edgeSet);
    if (wholeSet && !set) {
        e.setStatus("There is no edge set " + std::to_string(edge.edgeSet));
        return;
    }
    qor::map::FloorTile changed = *tile;
    if (wholeSet)
        std::erase_if(changed.edges, [&](const qor::map::TileEdge& x) { return x.edge == edge.edgeSet; });
    else
        changed.edges.pop_back();
    if (changed.edges == tile->edges)
        return;
    if (edge.markHandEdited && e.floorTools)
        e.floorTools->state.handEdited.insert(cell);
    e.apply(tileEdit(cell, changed, wholeSet ? "Remove " + set->name + " edges" : std::string("Remove an edge")));
}

} // namespace qorsdl::editor
