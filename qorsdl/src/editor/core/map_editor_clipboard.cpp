// The Edit and Select commands behind the menus: copy, cut, paste,
// duplicate, delete, nudge, the selection commands, Recompute Edges and
// showing the element a problem names. Each builds one edit from the
// document and the selection and hands it to apply.

#include "qorsdl/src/editor/core/map_editor.h"

#include "mapedit/commands/edge_recompute.h"
#include "mapedit/commands/wall_commands.h"
#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/delete_selection.h"
#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/paste.h"
#include "mapedit/selection/selection_queries.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace qorsdl {
namespace {

std::size_t clipItems(const qor::mapedit::Clip& c) {
    return c.walls.size() + c.tiles.size() + c.objects.size() + c.waypoints.size();
}

std::size_t selectionSize(const qor::mapedit::Selection& s) {
    return s.objects.size() + s.walls.size() + s.tiles.size() + s.waypoints.size() + s.polygons.size();
}

// The wall cell under a world point clamped onto the map.
qor::mapedit::Cell clampedCell(std::array<float, 2> p) {
    auto axis = [](float v) {
        const float c = std::isfinite(v) ? std::clamp(v, 0.0f, 5887.0f) : 0.0f;
        return static_cast<std::uint8_t>(static_cast<int>(c) / 23);
    };
    return {axis(p[0]), axis(p[1])};
}

// The numbers after a prefix, read as the C library reads floats, any
// character that starts none skipped; truncated to integers.
std::vector<long long> numbersAfter(const std::string& text, std::size_t from, std::size_t want) {
    std::vector<long long> out;
    const char* at = text.c_str() + from;
    while (*at && out.size() < want) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        if (end == at || !std::isfinite(v)) {
            ++at;
            continue;
        }
        out.push_back(static_cast<long long>(std::clamp(v, -1e15, 1e15)));
        at = end;
    }
    return out;
}

} // namespace

void MapEditor::copyOrCut(bool cut) {
    if (selection.empty()) {
        setStatus("Nothing selected to copy");
        return;
    }
    qor::mapedit::Clip made = qor::mapedit::copySelection(document, selection, true, true, true, true);
    const std::size_t n = clipItems(made);
    clip = made;
    if (context.things) {
        try {
            SDL_SetClipboardText(qor::mapedit::clipboardText(made, *context.things).c_str());
        } catch (const std::exception& e) {
            // The editor's own clip still holds it; only other programs miss it.
            SDL_Log("map editor: the copy is not on the system clipboard: %s", e.what());
        }
    }
    setStatus(std::string(cut ? "Cut " : "Copied ") + std::to_string(n) + (n == 1 ? " item" : " items"));
    if (cut)
        deleteSelection();
}

void MapEditor::paste(std::optional<qor::mapedit::Cell> target) {
    std::optional<qor::mapedit::Clip> chosen;
    if (context.things && SDL_HasClipboardText()) {
        if (char* text = SDL_GetClipboardText()) {
            chosen = qor::mapedit::parseClipboardText(text, *context.things);
            SDL_free(text);
        }
    }
    if (!chosen)
        chosen = clip;
    if (!chosen || chosen->empty()) {
        setStatus("Nothing to paste");
        return;
    }
    if (!target) {
        const auto mouse = ui->mouseWorld(*this);
        target = clampedCell(mouse ? *mouse : viewCentre);
    }
    qor::mapedit::Selection pasted;
    qor::mapedit::Edit edit;
    try {
        edit = qor::mapedit::pasteClip(document, *chosen, target->x, target->y, &pasted);
    } catch (const std::exception& e) {
        setStatus(std::string("Paste failed: ") + e.what());
        return;
    }
    if (apply(edit))
        select(std::move(pasted), true);
}

void MapEditor::duplicate() {
    if (selection.empty()) {
        setStatus("Nothing selected to duplicate");
        return;
    }
    const qor::mapedit::Clip made = qor::mapedit::copySelection(document, selection, true, true, true, true);
    const auto x = static_cast<std::uint8_t>(std::min(made.anchorX + 2, 254));
    const auto y = static_cast<std::uint8_t>(std::min(made.anchorY + 2, 255));
    qor::mapedit::Selection pasted;
    qor::mapedit::Edit edit;
    try {
        edit = qor::mapedit::pasteClip(document, made, x, y, &pasted);
    } catch (const std::exception& e) {
        setStatus(std::string("Duplicate failed: ") + e.what());
        return;
    }
    edit.label = qor::mapedit::countLabel("Duplicate", selectionSize(pasted));
    if (apply(edit))
        select(std::move(pasted), true);
}

void MapEditor::deleteSelection() {
    if (selection.empty())
        return;
    const bool reface = ui->refaceOnErase(*this);
    qor::mapedit::Edit edit = context.things
                                  ? qor::mapedit::deleteSelection(document, selection, *context.things, reface)
                                  : qor::mapedit::deleteSelection(document, selection);
    if (!selection.walls.empty()) {
        const bool onlyWalls = selection.objects.empty() && selection.tiles.empty() && selection.waypoints.empty() &&
                               selection.polygons.empty();
        std::string label = edit.label;
        if (onlyWalls && context.things)
            label = qor::mapedit::removeWalls(
                        document, *context.things,
                        std::vector<qor::mapedit::Cell>(selection.walls.begin(), selection.walls.end()), reface)
                        .label;
        else if (!onlyWalls)
            label = qor::mapedit::countLabel("Delete", selectionSize(selection));
        edit = ui->withFloorEdges(*this, edit);
        edit.label = label;
    }
    if (apply(edit))
        select({}, true);
}

void MapEditor::nudge(int dx, int dy, bool cell) {
    if (!selection.empty()) {
        const float step = cell ? 23.0f : 1.0f;
        qor::mapedit::Selection moved;
        const qor::mapedit::Edit edit = qor::mapedit::moveSelection(
            document, selection, &moved, static_cast<float>(dx) * step, static_cast<float>(dy) * step);
        if (apply(edit))
            select(std::move(moved), true);
        return;
    }
    const float step = (cell ? 256.0f : 64.0f) / zoom;
    viewCentre[0] = std::clamp(viewCentre[0] + static_cast<float>(dx) * step, 0.0f, 5888.0f);
    viewCentre[1] = std::clamp(viewCentre[1] + static_cast<float>(dy) * step, 0.0f, 5888.0f);
}

void MapEditor::selectEverything() {
    select(qor::mapedit::selectAll(document, pickFilter()));
}

void MapEditor::invertSelection() {
    qor::mapedit::Selection all = qor::mapedit::selectAll(document, pickFilter());
    all.subtract(selection);
    all.polygons.clear();
    select(std::move(all));
}

void MapEditor::selectSameType() {
    qor::mapedit::Selection same;
    for (const std::uint32_t id : selection.objects)
        if (const auto it = document.objects.find(id); it != document.objects.end())
            same.add(qor::mapedit::selectOfType(document, it->second.typeName));
    select(std::move(same));
}

void MapEditor::cancelOrDeselect() {
    if (dragMode != 0 || ui->dragInProgress(*this)) {
        dragMode = 0;
        ui->cancelDrag(*this);
        return;
    }
    if (areaCopyArmed) {
        areaCopyArmed = false;
        setStatus("Copy area cancelled");
        return;
    }
    // A placing or painting tool is left for Select, the selection kept
    // (what was just placed stays shown); the next Escape deselects. The
    // tool left is the one Previous Tool goes back to.
    if (tool != Tool::Select) {
        chooseTool(Tool::Select);
        setStatus("Select tool (` goes back to the tool before)");
        return;
    }
    select({}, true);
}

void MapEditor::recomputeEdges() {
    if (!context.things || !floorTools)
        return;
    qor::mapedit::Edit edit;
    try {
        edit = qor::mapedit::recomputeEdgesEdit(document, *context.things, *floorTools, selection);
    } catch (const std::exception& e) {
        setStatus(std::string("Recompute Edges failed: ") + e.what());
        return;
    }
    if (edit.empty()) {
        setStatus("Edges: nothing to change");
        return;
    }
    apply(edit);
}

void MapEditor::showIssue(const qor::mapedit::Issue& issue) {
    const std::string& where = issue.where;
    qor::mapedit::Selection chosen;
    auto form = [&](std::string_view prefix, std::size_t count) -> std::vector<long long> {
        if (!where.starts_with(prefix))
            return {};
        auto n = numbersAfter(where, prefix.size(), count);
        if (n.size() < count)
            return {};
        return n;
    };
    auto byte = [](long long v) { return v >= 0 && v <= 255; };
    if (const auto n = form("object ", 1); !n.empty()) {
        for (const auto& [id, o] : document.objects)
            if (o.header.extent == n[0]) {
                chosen.objects.insert(document.topOwner(id));
                break;
            }
    } else if (const auto w = form("wall ", 2); !w.empty()) {
        if (byte(w[0]) && byte(w[1]))
            chosen.walls.insert({static_cast<std::uint8_t>(w[0]), static_cast<std::uint8_t>(w[1])});
    } else if (const auto t = form("tile ", 2); !t.empty()) {
        if (qor::mapedit::isTileCell(static_cast<int>(std::clamp(t[0], -2LL, 300LL)),
                                     static_cast<int>(std::clamp(t[1], -2LL, 300LL))))
            chosen.tiles.insert({static_cast<std::int16_t>(t[0]), static_cast<std::int16_t>(t[1])});
    } else if (const auto p = form("WayPoints #", 1); !p.empty()) {
        if (p[0] >= 0 && p[0] <= 0xFFFFFFFFLL)
            chosen.waypoints.insert(static_cast<std::uint32_t>(p[0]));
    } else if (const auto x = form("extent ", 1); !x.empty()) {
        for (const auto& [id, o] : document.objects)
            if (o.header.extent == x[0] && document.topOwner(id) == id)
                chosen.objects.insert(id);
    }
    if (const auto box = qor::mapedit::selectionBounds(document, chosen)) {
        showArea(box->minX, box->minY, box->maxX, box->maxY);
        select(std::move(chosen));
        return;
    }
    setStatus(where + ": nothing on the map to show");
}

void MapEditor::updateLiveUnits(std::vector<editor::LiveUnit> units) {
    liveUnits = std::move(units);
    ui->updateLiveUnits(*this);
}

} // namespace qorsdl
