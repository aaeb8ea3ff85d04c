// The wall tool's gesture: the right click that removes a wall, the clicks
// of Place, Outline and Properties, and the strokes of Draw, Line,
// Rectangle and Erase, shown on the document while the button is held and
// committed as one edit on release.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "mapedit/commands/wall_strokes.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/view/map_drawing.h"

#include <algorithm>
#include <exception>

namespace qorsdl::editor {

qor::mapedit::WallPlacement PaintTools::wallBrush(bool shift) const {
    return editor::wallBrush(wall, strokeCounter, shift);
}

qor::mapedit::Edit PaintTools::wallStrokeEdit(const std::vector<qor::mapedit::Cell>& cells, bool erase,
                                              bool shift) const {
    const qor::things::ThingDb* things = editor_.context.things;
    if (!things)
        return {};
    if (erase)
        return qor::mapedit::removeWalls(editor_.document, *things, cells, wall.refaceOnErase);
    return qor::mapedit::placeWalls(editor_.document, *things, cells, wallBrush(shift));
}

qor::mapedit::Edit PaintTools::withFloorEdges(const qor::mapedit::Edit& edit) const {
    const MapEditor& e = editor_;
    if (!wall.recomputeEdges || !e.context.things || !e.floorTools)
        return edit;
    return qor::mapedit::wallEdgeEdit(e.document, *e.context.things, e.floorTools->rules, autoEdgeOptions(), edit,
                                      e.floorTools->state.handEdited);
}

void PaintTools::outlineAt(qor::mapedit::WorldPoint p, bool asAction) {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const auto start = qor::mapedit::tileAt(p);
    qor::mapedit::ArmMap outline;
    if (start && things)
        outline = qor::mapedit::floorOutline(e.document, *start, 20000);
    if (outline.empty()) {
        if (asAction)
            e.setStatus("Outline: click inside a floor area bounded by holes or walls (an open map has no outline)");
        return;
    }
    const std::vector<qor::mapedit::Cell> cells = qor::mapedit::outlineCells(outline);
    qor::mapedit::Edit edit =
        withFloorEdges(qor::mapedit::placeWalls(e.document, *things, cells, wallBrush(false), &outline));
    if (asAction)
        edit.label = "Wall outline (" + std::to_string(cells.size()) + " walls)";
    e.apply(edit);
    if (asAction)
        ++strokeCounter;
}

void PaintTools::wallInput(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick) {
    MapEditor& e = editor_;
    const qor::mapedit::WorldPoint p{world[0], world[1]};
    const qor::things::ThingDb* things = e.context.things;
    lastShift_ = mouse.shift;

    if (rightClick) {
        rightClick = false;
        const auto cell = qor::mapedit::wallCellUnder(p);
        if (cell && things && e.document.walls.contains(*cell))
            e.apply(withFloorEdges(qor::mapedit::removeWalls(e.document, *things, {*cell}, wall.refaceOnErase)));
        return;
    }

    if (hovered && mouse.clicked) {
        // A press whose stroke's release went unseen ends that stroke
        // first, so that its previewed walls never stay without an edit.
        if (stroke.active)
            finishWallStroke(true);
        if (mouse.alt) {
            eyedropper(world, mouse.shift);
            return;
        }
        const auto c = wallCellUnder(p);
        if (!c)
            return;
        switch (wall.mode) {
            case WallMode::Outline:
                outlineAt(p, true);
                return;
            case WallMode::Properties: {
                qor::mapedit::Selection chosen = mouse.shift ? e.selection : qor::mapedit::Selection{};
                const auto exact = qor::mapedit::wallCellUnder(p);
                if (exact && e.document.walls.contains(*exact)) {
                    qor::mapedit::Selection one;
                    one.walls.insert(*exact);
                    if (mouse.shift)
                        chosen.toggle(one);
                    else
                        chosen = one;
                }
                e.select(std::move(chosen));
                return;
            }
            case WallMode::Place:
                if (things) {
                    e.apply(
                        withFloorEdges(qor::mapedit::placeWalls(e.document, *things, {*c}, wallBrush(mouse.shift))));
                    ++strokeCounter;
                }
                return;
            default:
                stroke.active = true;
                stroke.erase = wall.mode == WallMode::Erase;
                stroke.start = *c;
                stroke.cells = {*c};
                previewWallStroke();
                return;
        }
    }

    if (!stroke.active)
        return;
    if (!mouse.down) {
        finishWallStroke(true);
        return;
    }
    const auto c = wallCellUnder(p);
    if (!c)
        return;
    if (wall.mode == WallMode::Line || wall.mode == WallMode::Rectangle) {
        // Both shapes run from the start cell to the pointer's cell: the
        // preview is what a release there commits, and what a scripted drag
        // between the same two cells draws.
        std::vector<qor::mapedit::Cell> cells = wall.mode == WallMode::Line
                                                    ? qor::mapedit::wallLine(stroke.start, *c)
                                                    : qor::mapedit::wallRectangle(stroke.start, *c);
        if (cells == stroke.cells)
            return;
        stroke.cells = std::move(cells);
    } else {
        const qor::mapedit::Cell last = stroke.cells.back();
        if (last == *c)
            return;
        for (const qor::mapedit::Cell cell : wallPath(last, *c))
            if (std::find(stroke.cells.begin(), stroke.cells.end(), cell) == stroke.cells.end())
                stroke.cells.push_back(cell);
    }
    previewWallStroke();
}

void PaintTools::previewWallStroke() {
    MapEditor& e = editor_;
    qor::mapedit::Edit refresh = stroke.preview.revert(e.document);
    try {
        qor::mapedit::Edit edit = wallStrokeEdit(stroke.cells, stroke.erase, lastShift_);
        if (!edit.empty())
            stroke.preview.show(e.document, std::move(edit));
    } catch (const std::exception& error) {
        e.setStatus(std::string("Walls: ") + error.what());
    }
    if (stroke.preview.inverse)
        refresh.ops.insert(refresh.ops.end(), stroke.preview.inverse->ops.begin(), stroke.preview.inverse->ops.end());
    if (!refresh.ops.empty())
        drawing_.syncView(refresh);
}

void PaintTools::finishWallStroke(bool commit) {
    MapEditor& e = editor_;
    const qor::mapedit::Edit reverted = stroke.preview.revert(e.document);
    std::vector<qor::mapedit::Cell> cells = std::move(stroke.cells);
    stroke.cells.clear();
    const bool erase = stroke.erase;
    stroke.active = false;
    stroke.erase = false;
    bool refreshed = false;
    if (!cells.empty() && commit) {
        qor::mapedit::Edit edit;
        try {
            edit = withFloorEdges(wallStrokeEdit(cells, erase, lastShift_));
        } catch (const std::exception& error) {
            e.setStatus(std::string("Walls: ") + error.what());
        }
        refreshed = e.apply(edit);
    }
    if (!refreshed && !reverted.ops.empty())
        drawing_.syncView(reverted);
    ++strokeCounter;
}

void PaintTools::forgetWallStroke() {
    stroke = WallStroke{};
    floorStroke.reset();
    edge.dragSet.clear();
    lastShift_ = false;
}

} // namespace qorsdl::editor
