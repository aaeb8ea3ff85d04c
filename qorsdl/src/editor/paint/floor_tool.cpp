// The floor brush's gesture: one stroke per drag, painted straight into the
// document while the button is held and committed as one edit on release;
// a right click removes one tile.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/view/map_drawing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace qorsdl::editor {

float floorStampSpacing(int size) {
    return std::max(static_cast<float>(size) * 32.5f * 0.25f, 8.0f);
}

std::vector<std::array<float, 2>> floorStampPoints(std::array<float, 2>& last, std::array<float, 2> pointer,
                                                   float spacing) {
    std::vector<std::array<float, 2>> points;
    const float dx = pointer[0] - last[0], dy = pointer[1] - last[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (!(distance >= spacing) || spacing <= 0)
        return points;
    // A pointer far off the map must not make millions of stamps.
    const int n = static_cast<int>(std::min(std::floor(distance / spacing), 4096.0f));
    for (int i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i) * spacing / distance;
        points.push_back({last[0] + dx * f, last[1] + dy * f});
    }
    const float f = static_cast<float>(n) * spacing / distance;
    last = {last[0] + dx * f, last[1] + dy * f};
    return points;
}

namespace {

std::vector<std::uint32_t> packedCells(const std::vector<qor::mapedit::FloorCell>& cells) {
    std::vector<std::uint32_t> out;
    out.reserve(cells.size());
    for (const auto c : cells)
        out.push_back(c.packed());
    return out;
}

} // namespace

void PaintTools::syncFloorCells(const std::vector<qor::mapedit::FloorCell>& cells) {
    if (!cells.empty())
        drawing_.syncTiles(packedCells(cells));
}

void PaintTools::floorGesture(std::array<float, 2> world, bool hovered, const ToolMouse& mouse, bool& rightClick) {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const qor::mapedit::WorldPoint p{world[0], world[1]};

    if (rightClick) {
        rightClick = false;
        if (!things || !e.floorTools)
            return;
        qor::mapedit::StrokeSettings s = floorBrush();
        s.mode = qor::mapedit::FloorMode::Erase;
        s.size = 1;
        qor::mapedit::Edit edit;
        try {
            qor::mapedit::FloorStroke once(e.document, *things, e.floorTools->rules, s, e.floorTools->state.handEdited);
            once.dab(p);
            edit = once.finish();
        } catch (const std::exception& error) {
            e.setStatus(std::string("Floor: ") + error.what());
            return;
        }
        e.apply(edit);
        return;
    }

    if (hovered && mouse.clicked) {
        // A press whose stroke's release went unseen commits that stroke
        // first: its painted cells never stay without an edit.
        if (floorStroke)
            endFloorStroke(true);
        if (mouse.alt) {
            eyedropper(world, mouse.shift);
            return;
        }
        if (!things || !e.floorTools)
            return;
        try {
            floorStroke.emplace(e.document, *things, e.floorTools->rules, floorBrush(), e.floorTools->state.handEdited);
            syncFloorCells(floorStroke->dab(p));
            // A fill held back by a limit says so rather than doing nothing.
            if (const auto limit = floorStroke->fillRefusedAt())
                e.setStatus("Fill: the region is larger than the fill limit of " + std::to_string(*limit) +
                            " tiles, so nothing was filled");
        } catch (const std::exception& error) {
            e.setStatus(std::string("Floor: ") + error.what());
            if (floorStroke)
                syncFloorCells(floorStroke->restore());
            floorStroke.reset();
            return;
        }
        lastStamp = world;
        return;
    }

    if (!floorStroke)
        return;
    if (!mouse.down) {
        endFloorStroke(true);
        return;
    }
    const float spacing = floorStampSpacing(floorStroke->settings().size);
    std::vector<qor::mapedit::FloorCell> changed;
    try {
        for (const auto at : floorStampPoints(lastStamp, world, spacing)) {
            const auto cells = floorStroke->dab({at[0], at[1]});
            changed.insert(changed.end(), cells.begin(), cells.end());
        }
    } catch (const std::exception& error) {
        e.setStatus(std::string("Floor: ") + error.what());
    }
    syncFloorCells(changed);
}

void PaintTools::endFloorStroke(bool commit) {
    if (!floorStroke)
        return;
    std::vector<qor::mapedit::FloorCell> cells;
    qor::mapedit::Edit edit;
    if (commit)
        edit = floorStroke->finish(&cells);
    else
        cells = floorStroke->restore();
    floorStroke.reset();
    // Outside a session the committed edit puts back at once every tile the
    // restore took away, and the view, which shows the stroke, is left as it
    // is rather than drawn back and forth over the whole stroke.
    const bool commits = commit && !edit.empty();
    if (!(commits && !editor_.session && editor_.apply(edit)))
        syncFloorCells(cells);
    if (commits && editor_.session)
        editor_.apply(edit);
    ++strokeCounter;
}

void PaintTools::settle() {
    if (stroke.active)
        finishWallStroke(false);
    endFloorStroke(false);
    edge.dragSet.clear();
}

} // namespace qorsdl::editor
