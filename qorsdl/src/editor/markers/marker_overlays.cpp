// What the marker tools draw over the map besides the markers themselves:
// the members of the group the Groups window shows, and the Waypoint tool's
// drag, placement and link previews. Nothing here changes the document.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/marker_ids.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_view.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl {
namespace {

constexpr ImU32 memberColour = IM_COL32(255, 80, 230, 240);
constexpr ImU32 nestedColour = IM_COL32(255, 140, 240, 160);

// The objects and waypoints of a group lying on the map, ringed.
void ringMembers(const MapEditor& e, const qor::mapedit::Selection& members, const editor::ViewTransform& t,
                 ImDrawList* draw, ImU32 colour, float thickness) {
    const float objectRadius = std::max(13.0f * (e.zoom > 0 ? e.zoom : 1), 9.0f);
    for (std::uint32_t id : members.objects) {
        const auto found = e.document.objects.find(id);
        if (found == e.document.objects.end() || !markers::finitePoint(found->second.header.x, found->second.header.y))
            continue;
        draw->AddCircle(markers::screenOf(t, found->second.header.x, found->second.header.y), objectRadius, colour, 0,
                        thickness);
    }
    for (std::uint32_t id : members.waypoints)
        if (const qor::map::Waypoint* w = qor::mapedit::findWaypoint(e.document, id);
            w && markers::finitePoint(w->x, w->y))
            draw->AddCircle(markers::screenOf(t, w->x, w->y), 10, colour, 0, thickness);
}

} // namespace

void MarkerTools::drawGroupHighlights(ImDrawList* draw, std::array<float, 2> areaPos) {
    if (!groupsWindowOpen || !groupSelected)
        return;
    const auto position = editor.document.groupIndex(selectedGroup);
    if (!position)
        return;
    const editor::ViewTransform t = markers::viewOf(editor, areaPos);
    const qor::map::Group& group = editor.document.groupData.groups[*position];
    const qor::mapedit::Selection members = qor::mapedit::groupSelection(editor.document, group);
    ringMembers(editor, members, t, draw, memberColour, 2.5f);
    for (const qor::mapedit::Cell& cell : members.walls) {
        const float x = cell.x * 23.0f, y = cell.y * 23.0f;
        draw->AddRect(markers::screenOf(t, x, y), markers::screenOf(t, x + 23, y + 23), memberColour, 0, 0, 2.5f);
        draw->AddRectFilled(markers::screenOf(t, x + 4, y + 4), markers::screenOf(t, x + 19, y + 19),
                            IM_COL32(255, 80, 230, 60));
    }
    if (group.kind != 3)
        return;
    for (std::uint32_t id : group.members)
        if (const qor::map::Group* inner = qor::mapedit::findGroup(editor.document, id))
            ringMembers(editor, qor::mapedit::groupSelection(editor.document, *inner), t, draw, nestedColour, 1.5f);
}

void MarkerTools::drawWaypointOverlay(ImDrawList* draw, std::array<float, 2> areaPos) {
    const MapEditor& e = editor;
    const editor::ViewTransform t = markers::viewOf(e, areaPos);
    if (drag.kind == WaypointDrag) {
        if (!drag.moved)
            return;
        const std::array<float, 2> offset = e.previewShown ? std::array<float, 2>{0, 0} : drag.value;
        for (std::uint32_t id : e.selection.waypoints)
            if (const qor::map::Waypoint* w = qor::mapedit::findWaypoint(e.document, id);
                w && markers::finitePoint(w->x + offset[0], w->y + offset[1]))
                draw->AddCircle(markers::screenOf(t, w->x + offset[0], w->y + offset[1]), 8,
                                IM_COL32(255, 230, 120, 255), 0, 2);
        return;
    }
    if (drag.kind != NoDrag && drag.kind != ConnectDrag)
        return;
    const std::optional<std::array<float, 2>> mouse = e.ui ? e.ui->mouseWorld(e) : std::nullopt;
    if (!mouse || !markers::finitePoint((*mouse)[0], (*mouse)[1]))
        return;
    const std::optional<std::uint32_t> over = waypointAt((*mouse)[0], (*mouse)[1]);
    const bool shift = ImGui::GetIO().KeyShift;
    const qor::map::Waypoint* start = nullptr;
    if (const auto id = waypointMode == 1 ? connectFrom() : linkStart())
        start = qor::mapedit::findWaypoint(e.document, *id);
    if (waypointMode == 1) {
        if (!start || !markers::finitePoint(start->x, start->y))
            return;
        const ImVec2 from = markers::screenOf(t, start->x, start->y);
        if (over) {
            std::array<float, 2> target = *mouse;
            if (const qor::map::Waypoint* w = qor::mapedit::findWaypoint(e.document, *over))
                target = {w->x, w->y};
            const ImVec2 to = markers::screenOf(t, target[0], target[1]);
            draw->AddLine(from, to, shift ? IM_COL32(255, 90, 80, 230) : IM_COL32(80, 240, 255, 230), 2);
            draw->AddCircle(to, 10, shift ? IM_COL32(255, 90, 80, 255) : IM_COL32(80, 240, 255, 255), 0, 2.5f);
        } else {
            draw->AddLine(from, markers::screenOf(t, (*mouse)[0], (*mouse)[1]),
                          shift ? IM_COL32(255, 90, 80, 230) : IM_COL32(160, 160, 160, 150), 2);
        }
        return;
    }
    if (over)
        return;
    const std::array<float, 2> p = snapPoint((*mouse)[0], (*mouse)[1]);
    const ImVec2 c = markers::screenOf(t, p[0], p[1]);
    draw->AddCircle(c, 5, IM_COL32(255, 230, 120, 220), 0, 1.5f);
    draw->AddLine(ImVec2(c.x - 8, c.y), ImVec2(c.x + 8, c.y), IM_COL32(255, 230, 120, 200), 1);
    draw->AddLine(ImVec2(c.x, c.y - 8), ImVec2(c.x, c.y + 8), IM_COL32(255, 230, 120, 200), 1);
    if (placeLinked && start && markers::finitePoint(start->x, start->y))
        draw->AddLine(markers::screenOf(t, start->x, start->y), c, IM_COL32(120, 255, 160, 150), 1.5f);
}

} // namespace qorsdl
