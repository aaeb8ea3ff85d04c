// The Waypoint tool: placing, selecting and dragging waypoints, Connect's
// chained links and unlinks, the right click that deletes one, the link
// start the panels share, the snapping both marker tools use, and every
// waypoint and link drawn over the map.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/commands/waypoint_commands.h"
#include "mapedit/selection/delete_selection.h"
#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/selection_queries.h"
#include "qor/core/format_error.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_view.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qorsdl {
namespace {

float zoomOf(const MapEditor& e) {
    return e.zoom > 0 ? e.zoom : 1;
}

float pixelDistance(std::array<float, 2> a, std::array<float, 2> b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

} // namespace

std::optional<std::uint32_t> MarkerTools::waypointAt(float x, float y) const {
    if (!markers::finitePoint(x, y))
        return std::nullopt;
    const float radius = std::max(10.0f / zoomOf(editor), 4.0f);
    const qor::mapedit::Selection picked =
        qor::mapedit::pickAt(editor.document, {false, false, false, true}, {x, y}, radius);
    if (picked.waypoints.empty())
        return std::nullopt;
    return *picked.waypoints.begin();
}

std::optional<std::uint32_t> MarkerTools::linkStart() const {
    const auto& selected = editor.selection.waypoints;
    if (linkAnchor && selected.contains(*linkAnchor))
        return linkAnchor;
    if (selected.size() == 1)
        return *selected.begin();
    return std::nullopt;
}

void MarkerTools::selectWaypoints(const std::set<std::uint32_t>& ids, std::optional<std::uint32_t> anchor) {
    qor::mapedit::Selection s;
    s.waypoints = ids;
    editor.select(std::move(s), true);
    if (anchor)
        linkAnchor = anchor;
}

std::array<float, 2> MarkerTools::snapPoint(float x, float y) const {
    const std::array<float, 2> snapped = editor.ui ? editor.ui->snap(editor, {x, y}) : std::array<float, 2>{x, y};
    return {qor::mapedit::clampCoordinate(snapped[0]), qor::mapedit::clampCoordinate(snapped[1])};
}

std::array<float, 2> MarkerTools::snapCorner(std::optional<std::uint32_t> exclude, float x, float y) const {
    if (snapToCorners && markers::finitePoint(x, y)) {
        const float radius = snapRadius / zoomOf(editor);
        const qor::mapedit::CornerPosition c = qor::mapedit::snapToCorner(editor.document, x, y, radius, exclude);
        if ((c.x != x || c.y != y) && markers::finitePoint(c.x, c.y))
            return {c.x, c.y};
    }
    return snapPoint(x, y);
}

void MarkerTools::placeClick(float x, float y) {
    const std::optional<std::uint32_t> start = linkStart();
    const std::array<float, 2> p = snapPoint(x, y);
    std::uint32_t id = 0;
    const bool applied = applyBuilt([&] {
        if (placeLinked && start)
            return qor::mapedit::placeLinkedWaypoint(editor.document, *start, bothWays, newLinkClasses, &id, p[0],
                                                     p[1]);
        return qor::mapedit::placeWaypoint(editor.document, {}, &id, p[0], p[1]);
    });
    if (applied)
        selectWaypoints({id}, id);
}

void MarkerTools::connectClick(std::uint32_t id, bool shift) {
    const std::optional<std::uint32_t> start = linkStart();
    if (!start) {
        selectWaypoints({id}, id);
        editor.setStatus(fmt::format("Links start from waypoint {}: click the next one", id));
        return;
    }
    if (*start == id)
        return;
    connectPair(*start, id, shift);
}

void MarkerTools::connectPair(std::uint32_t from, std::uint32_t to, bool shift) {
    try {
        if (shift) {
            const qor::mapedit::Edit edit = qor::mapedit::unlinkWaypoints(editor.document, from, to, bothWays);
            if (edit.empty())
                editor.setStatus(fmt::format("No link from {} to {}", from, to));
            else
                editor.apply(edit);
        } else {
            const qor::mapedit::Edit edit =
                qor::mapedit::linkWaypoints(editor.document, from, to, bothWays, newLinkClasses);
            if (edit.empty())
                editor.setStatus("Already linked with these flags");
            else
                editor.apply(edit);
        }
    } catch (const qor::FormatError& e) {
        editor.setStatus(e.what());
    }
    selectWaypoints({to}, to);
}

std::optional<std::uint32_t> MarkerTools::connectFrom() const {
    if (drag.kind == ConnectDrag)
        return drag.waypointId;
    return linkStart();
}

void MarkerTools::waypointInput(float x, float y, bool hovered, bool rightClick) {
    MapEditor& e = editor;
    if (rightClick && rightClickDeletes) {
        if (const auto hit = waypointAt(x, y)) {
            qor::mapedit::Selection one;
            one.waypoints.insert(*hit);
            e.apply(qor::mapedit::deleteSelection(e.document, one));
        }
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (drag.kind == WaypointDrag) {
        if (ImGui::IsMouseDown(0)) {
            if (pixelDistance(mouseScreen(), drag.pressMouse) > 3)
                drag.moved = true;
            const std::array<float, 2> p =
                snapPoint(drag.grab[0] + x - drag.press[0], drag.grab[1] + y - drag.press[1]);
            drag.value = drag.moved ? std::array<float, 2>{p[0] - drag.grab[0], p[1] - drag.grab[1]}
                                    : std::array<float, 2>{0, 0};
            const std::array<float, 2> offset = drag.value;
            if (e.ui)
                e.ui->setPreview(e, {1, offset[0], offset[1], 0},
                                 [&e, offset](std::optional<qor::mapedit::Selection>& out) {
                                     qor::mapedit::Selection only;
                                     only.waypoints = e.selection.waypoints;
                                     qor::mapedit::Selection moved;
                                     qor::mapedit::Edit edit =
                                         qor::mapedit::moveSelection(e.document, only, &moved, offset[0], offset[1]);
                                     out = std::move(moved);
                                     return edit;
                                 });
            return;
        }
        drag.kind = NoDrag;
        if (e.ui)
            e.ui->dropPreview(e);
        const std::array<float, 2> offset = drag.value;
        drag.value = {0, 0};
        if (drag.moved && (offset[0] != 0 || offset[1] != 0)) {
            qor::mapedit::Selection only;
            only.waypoints = e.selection.waypoints;
            qor::mapedit::Selection moved;
            if (e.apply(qor::mapedit::moveSelection(e.document, only, &moved, offset[0], offset[1])))
                e.select(std::move(moved), true);
        }
        return;
    }
    if (drag.kind == ConnectDrag) {
        if (ImGui::IsMouseDown(0)) {
            if (pixelDistance(mouseScreen(), drag.pressMouse) > 3)
                drag.moved = true;
            return;
        }
        drag.kind = NoDrag;
        const std::uint32_t from = drag.waypointId;
        const std::optional<std::uint32_t> over = waypointAt(x, y);
        // A press and release on one waypoint is a click: it chains from the
        // link start. A drag links the waypoint it began on to the one it
        // ends on.
        if (!drag.moved || over == from)
            connectClick(from, io.KeyShift);
        else if (over)
            connectPair(from, *over, io.KeyShift);
        else
            e.setStatus("Connect: drag onto another waypoint to link the two");
        return;
    }
    if (!hovered || !ImGui::IsMouseClicked(0))
        return;
    const std::optional<std::uint32_t> hit = waypointAt(x, y);
    if (waypointMode == 1) {
        if (!hit) {
            e.setStatus("Connect: click a waypoint (Shift+click unlinks)");
            return;
        }
        drag = {};
        drag.kind = ConnectDrag;
        drag.waypointId = *hit;
        drag.pressMouse = mouseScreen();
        return;
    }
    if (!hit) {
        if (!io.KeyCtrl)
            placeClick(x, y);
        return;
    }
    std::set<std::uint32_t> selected = e.selection.waypoints;
    if (io.KeyShift) {
        if (!selected.erase(*hit))
            selected.insert(*hit);
        selectWaypoints(selected, *hit);
        return;
    }
    if (io.KeyCtrl) {
        selected.erase(*hit);
        selectWaypoints(selected, std::nullopt);
        return;
    }
    if (!selected.contains(*hit) || !e.selection.objects.empty() || !e.selection.walls.empty())
        selectWaypoints({*hit}, *hit);
    else
        linkAnchor = *hit;
    drag = {};
    drag.kind = WaypointDrag;
    drag.press = {x, y};
    drag.grab = {x, y};
    if (const qor::map::Waypoint* w = qor::mapedit::findWaypoint(e.document, *hit))
        drag.grab = {w->x, w->y};
    drag.pressMouse = mouseScreen();
}

void MarkerTools::drawWaypoints(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2>) {
    const MapEditor& e = editor;
    const editor::ViewTransform t = markers::viewOf(e, areaPos);
    const auto seen = t.visibleWorld();
    const auto inside = [&seen](const qor::map::Waypoint& w, float margin) {
        return w.x >= seen[0] - margin && w.x <= seen[2] + margin && w.y >= seen[1] - margin && w.y <= seen[3] + margin;
    };
    const auto& list = e.document.wayPoints.waypoints;
    // The later of two records with one id is the one the game keeps.
    std::unordered_map<std::uint32_t, const qor::map::Waypoint*> byId;
    byId.reserve(list.size());
    for (const auto& w : list)
        if (markers::finitePoint(w.x, w.y))
            byId[w.id] = &w;
        else
            byId.erase(w.id);
    const auto& selected = e.selection.waypoints;
    const auto linksBack = [](const qor::map::Waypoint& from, std::uint32_t to) {
        return std::any_of(from.links.begin(), from.links.end(),
                           [to](const qor::map::WaypointLink& l) { return l.target == to; });
    };

    for (const auto& w : list) {
        if (!markers::finitePoint(w.x, w.y))
            continue;
        for (const auto& link : w.links) {
            const auto found = byId.find(link.target);
            if (found == byId.end())
                continue;
            const qor::map::Waypoint& target = *found->second;
            if (!inside(w, 400) && !inside(target, 400))
                continue;
            const bool twoWay = linksBack(target, w.id);
            const bool sourceSelected = selected.contains(w.id);
            if (twoWay && w.id > target.id && !sourceSelected)
                continue;
            ImU32 colour = IM_COL32(120, 255, 160, 170);
            if ((link.classes & 0x80) == 0)
                colour = IM_COL32(200, 140, 255, 210);
            else if (twoWay)
                colour = IM_COL32(255, 170, 60, 200);
            if (sourceSelected)
                colour = IM_COL32(80, 240, 255, 230);
            const float thickness = sourceSelected ? 2.0f : 1.5f;
            const ImVec2 a = markers::screenOf(t, w.x, w.y);
            const ImVec2 b = markers::screenOf(t, target.x, target.y);
            draw->AddLine(a, b, colour, thickness);
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float length = std::hypot(dx, dy);
            if (!twoWay && length > 20) {
                const float ux = dx / length, uy = dy / length;
                const ImVec2 tip(a.x + dx * 0.66f, a.y + dy * 0.66f);
                const ImVec2 base(tip.x - ux * 8, tip.y - uy * 8);
                draw->AddTriangleFilled(tip, ImVec2(base.x - uy * 4, base.y + ux * 4),
                                        ImVec2(base.x + uy * 4, base.y - ux * 4), colour);
            }
            if (e.zoom >= 1 && link.classes != 0x80 && length > 40) {
                const std::string text = fmt::format("0x{:X}", link.classes);
                draw->AddText(ImVec2((a.x + b.x) / 2 + 3, (a.y + b.y) / 2), colour, text.c_str());
            }
        }
    }

    for (const auto& w : list) {
        if (!markers::finitePoint(w.x, w.y) || !inside(w, 60))
            continue;
        const bool enabled = (w.flags & 0x1) != 0;
        const ImVec2 c = markers::screenOf(t, w.x, w.y);
        draw->AddCircleFilled(c, 5, enabled ? IM_COL32(60, 220, 120, 230) : IM_COL32(130, 130, 130, 230));
        draw->AddCircle(c, 5, IM_COL32(0, 0, 0, 200), 0, 1);
        if (w.flags & 0x2)
            draw->AddCircle(c, 8, IM_COL32(255, 80, 60, 230), 0, 2);
        if (e.zoom >= 0.5f) {
            std::string label = std::to_string(w.id);
            if (!w.name.empty())
                label += " " + qor::mapedit::fromCp1252(w.name.substr(0, w.name.find('\0')));
            draw->AddText(ImVec2(c.x + 7, c.y - 7),
                          enabled ? IM_COL32(190, 255, 210, 220) : IM_COL32(190, 190, 190, 200), label.c_str());
        }
    }
}

} // namespace qorsdl
