// The Polygons window (the whole list in the game's order: select, reorder,
// new, delete, search) and the polygon part of the Properties panel (one
// polygon's name, light, minimap group, handlers, flags, order and corners;
// Delete and Frame for several). Also the two view moves the marker windows
// share: going to a point and framing polygons.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/marker_options.h"
#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/polygon_queries.h"
#include "qor/core/ascii_case.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/markers/marker_view.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <limits>

namespace qorsdl {
namespace {

std::string nameOf(const qor::mapedit::Polygon& p) {
    return qor::mapedit::fromCp1252(p.name);
}

std::string handlersText(const qor::mapedit::Polygon& p) {
    std::string out;
    if (!p.playerEnter.name.empty())
        out = "player: " + p.playerEnter.name;
    if (!p.monsterEnter.name.empty()) {
        if (!out.empty())
            out += ", ";
        out += "monster: " + p.monsterEnter.name;
    }
    return out;
}

bool matches(const qor::mapedit::Polygon& p, const std::string& search) {
    if (search.empty())
        return true;
    for (const std::string& text : {nameOf(p), p.playerEnter.name, p.monsterEnter.name})
        if (qor::lowerAscii(text).find(search) != std::string::npos)
            return true;
    return false;
}

} // namespace

bool MarkerTools::properties(MapEditor&, const qor::mapedit::Selection& selection) {
    if (!selection.objects.empty() || !selection.walls.empty() || !selection.tiles.empty())
        return false;
    if (!selection.polygons.empty() && selection.waypoints.empty()) {
        polygonProperties();
        return true;
    }
    if (!selection.waypoints.empty() && selection.polygons.empty()) {
        waypointProperties();
        return true;
    }
    return false;
}

void MarkerTools::centreView(bool fit, std::array<float, 2> point) {
    if (!markers::finitePoint(point[0], point[1]))
        return;
    if (fit) {
        editor.showArea(point[0] - 46, point[1] - 46, point[0] + 46, point[1] + 46);
        return;
    }
    editor.viewCentre = point;
    editor.focusPoint = point;
    editor.focusStart = editor.now();
    editor.focusActive = true;
}

void MarkerTools::frameSelection(const std::set<std::uint32_t>& polygonIds) {
    // A crafted map's corner that is no number would hand the view a NaN
    // centre and zoom: only finite corners count.
    const qor::mapedit::MapDocument& doc = editor.document;
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    bool any = false;
    for (std::uint32_t id : polygonIds) {
        const auto index = doc.polygonIndex(id);
        if (!index)
            continue;
        for (const qor::mapedit::CornerPosition& c : qor::mapedit::cornerPositions(doc, *index)) {
            if (!markers::finitePoint(c.x, c.y))
                continue;
            minX = std::min(minX, c.x);
            minY = std::min(minY, c.y);
            maxX = std::max(maxX, c.x);
            maxY = std::max(maxY, c.y);
            any = true;
        }
    }
    if (any)
        editor.showArea(minX, minY, maxX, maxY);
}

bool MarkerTools::applyPolygon(std::uint32_t id, const qor::mapedit::Polygon& record, const std::string& label) {
    return editor.apply(qor::mapedit::editPolygon(editor.document, id, record, label));
}

void MarkerTools::reorderTo(std::uint32_t id, std::size_t position) {
    editor.apply(qor::mapedit::reorderPolygon(editor.document, id, position));
}

bool MarkerTools::handlerPicker(const char* label, std::string& name) {
    std::string picked = name;
    if (const auto drawn =
            editor.scriptPanel ? editor.scriptPanel->handlerField(editor, label, picked) : std::optional<bool>{}) {
        if (!*drawn || picked == name)
            return false;
        name = picked;
        return true;
    }
    const std::string id = std::string("##") + label;
    return plainTextField(id.c_str(), name, 1023, name);
}

void MarkerTools::polygonsWindow() {
    editor::PanelWindows windows(editor);
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(360 * s, 420 * s), ImGuiCond_FirstUseEver);
    if (!windows.begin("Polygons", &polygonsWindowOpen)) {
        windows.end();
        return;
    }
    const qor::mapedit::MapDocument& doc = editor.document;
    ImGui::TextDisabled("%zu polygons, in the game's order", doc.polygons.polygons.size());
    hoverHint(
        "The list order is the game's priority: it takes the FIRST polygon that holds a point, so where polygons "
        "overlap the earlier one wins (its light, its handlers, its minimap group).");
    if (ImGui::Button("New"))
        startPolygon();
    hoverHint("Draw a new polygon on the map (the Polygon tool's Draw mode). It goes at the end of the list.");
    const std::optional<std::uint32_t> active = activePolygon();
    const std::size_t count = doc.polygons.polygons.size();
    const std::size_t none = count;
    const std::size_t position = active ? doc.polygonIndex(*active).value_or(none) : none;

    sameLineIfFits("Delete");
    ImGui::BeginDisabled(editor.selection.polygons.empty());
    if (ImGui::Button("Delete") &&
        editor.apply(qor::mapedit::deletePolygons(editor.document, editor.selection.polygons)))
        editor.select({}, true);
    ImGui::EndDisabled();
    hoverHint("Deletes the selected polygons (undoable).");

    sameLineIfFits("WW");
    ImGui::BeginDisabled(position == none || position == 0);
    if (ImGui::ArrowButton("##pup", ImGuiDir_Up) && active && position != none && position > 0)
        reorderTo(*active, position - 1);
    ImGui::EndDisabled();
    hoverHint("Move the selected polygon up: earlier polygons win where they overlap.");
    sameLineIfFits("WW");
    ImGui::BeginDisabled(position == none || position + 1 >= count);
    if (ImGui::ArrowButton("##pdown", ImGuiDir_Down) && active && position + 1 < count)
        reorderTo(*active, position + 1);
    ImGui::EndDisabled();
    hoverHint("Move the selected polygon down.");

    ImGui::Checkbox("Ambient preview", &ambientPreview);
    hoverHint("Fill each polygon with its ambient light on the map.");
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##polysearch", "Search by name or handler", polygonSearch.data(), polygonSearch.size());
    const std::string search = qor::lowerAscii(polygonSearch.data());

    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_Resizable |
                                  ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersInnerV;
    if (ImGui::BeginTable("##polys", 6, flags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthStretch, 0.35f);
        ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch, 1.6f);
        ImGui::TableSetupColumn("Light", ImGuiTableColumnFlags_WidthStretch, 0.5f);
        ImGui::TableSetupColumn("Pts", ImGuiTableColumnFlags_WidthStretch, 0.4f);
        ImGui::TableSetupColumn("Grp", ImGuiTableColumnFlags_WidthStretch, 0.4f);
        ImGui::TableSetupColumn("Handlers", ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableHeadersRow();
        const std::vector<std::uint32_t> ids = qor::mapedit::polygonIds(editor.document);
        for (std::size_t i = 0; i < editor.document.polygons.polygons.size() && i < ids.size(); ++i) {
            const qor::mapedit::Polygon& p = editor.document.polygons.polygons[i];
            if (!matches(p, search))
                continue;
            const std::uint32_t id = ids[i];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const std::string label = fmt::format("{}##poly{}", i + 1, id);
            if (ImGui::Selectable(label.c_str(), editor.selection.polygons.contains(id),
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
                selectPolygon(id, ImGui::GetIO().KeyCtrl);
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    frameSelection({id});
            }
            hoverHint("Click selects it on the map; double click frames it.");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(nameOf(p).c_str());
            if (p.flags & 0x1) {
                ImGui::SameLine();
                ImGui::TextColored(editor.themeColour(1), "secret");
            }
            ImGui::TableNextColumn();
            const float h = ImGui::GetTextLineHeight();
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 1.6f * h, at.y + h),
                                                      IM_COL32(p.ambient[0], p.ambient[1], p.ambient[2], 255));
            ImGui::Dummy(ImVec2(1.6f * h, h));
            ImGui::TableNextColumn();
            ImGui::Text("%zu", p.corners.size());
            ImGui::TableNextColumn();
            if (p.minimapGroup == 100)
                ImGui::TextDisabled("-");
            else
                ImGui::Text("%d", p.minimapGroup);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(handlersText(p).c_str());
        }
        ImGui::EndTable();
    }
    windows.end();
}

void MarkerTools::polygonProperties() {
    const qor::mapedit::MapDocument& doc = editor.document;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : editor.selection.polygons)
        if (doc.polygonIndex(id))
            ids.push_back(id);
    if (ids.empty())
        return;
    if (ids.size() > 1) {
        ImGui::SeparatorText(fmt::format("{} polygons", ids.size()).c_str());
        if (ImGui::Button("Delete")) {
            editor.deleteSelection();
            return;
        }
        sameLineIfFits("Frame");
        if (ImGui::Button("Frame"))
            frameSelection(std::set<std::uint32_t>(ids.begin(), ids.end()));
        ImGui::TextWrapped("Select one polygon to edit its name, light, group, handlers and flags.");
        for (std::uint32_t id : ids) {
            const std::size_t index = *editor.document.polygonIndex(id);
            ImGui::BulletText("%zu. %s", index + 1, nameOf(editor.document.polygons.polygons[index]).c_str());
        }
        return;
    }

    const std::uint32_t id = ids.front();
    const std::size_t index = *doc.polygonIndex(id);
    const qor::mapedit::Polygon record = doc.polygons.polygons[index];
    const std::size_t count = doc.polygons.polygons.size();
    ImGui::PushID(fmt::format("poly{}", id).c_str());
    markers::separatorText("Polygon: " + nameOf(record));

    fieldLabel("Name", "Its name (shown in the editor; scripts don't name polygons).");
    std::string bytes;
    if (mapTextField("##polyname", nameOf(record), 255, bytes)) {
        qor::mapedit::Polygon changed = record;
        changed.name = bytes;
        applyPolygon(id, changed, "Rename polygon " + bytes);
    }

    fieldLabel("Ambient light",
               "Its ambient light: while the view's centre (the player) is inside it, the game lights the whole view "
               "with this colour, switching at once on entering (no fade). Where polygons overlap, the one entered "
               "first keeps the light; otherwise the first in the list. Outside every polygon the map's own ambient "
               "light (Map Info) applies.");
    std::array<std::uint8_t, 3> colour{};
    if (colorField("##polyambient", record.ambient, colour)) {
        qor::mapedit::Polygon changed = record;
        changed.ambient = colour;
        applyPolygon(id, changed, "Polygon ambient light");
    }

    const float s = scale();
    fieldLabel("Minimap group",
               "The minimap group of the walls inside it (0-255; 100: none). The game's minimap "
               "shows a group's walls once one is seen.");
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 70 * s, 80.0f));
    std::int32_t group = 0;
    if (intField("##polygroup", record.minimapGroup, group, 0, 255)) {
        qor::mapedit::Polygon changed = record;
        changed.minimapGroup = static_cast<std::uint8_t>(group);
        applyPolygon(id, changed, fmt::format("Polygon minimap group {}", group));
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(record.minimapGroup == 100);
    if (ImGui::SmallButton("None")) {
        qor::mapedit::Polygon changed = record;
        changed.minimapGroup = 100;
        applyPolygon(id, changed, "Polygon minimap group none");
    }
    ImGui::EndDisabled();
    hoverHint("100: no group (what walls outside every polygon get).");

    ImGui::SeparatorText("Handlers");
    struct HandlerRow {
        const char* label;
        const char* hint;
        qor::map::ScriptHandler qor::mapedit::Polygon::*handler;
        const char* edit;
    };
    const HandlerRow rows[] = {
        {"Player enters", "The script function called when a player walks in.", &qor::mapedit::Polygon::playerEnter,
         "Polygon player-enter handler "},
        {"Monster enters",
         "The script function called when a monster walks in (monsters look only at polygons with a handler).",
         &qor::mapedit::Polygon::monsterEnter, "Polygon monster-enter handler "},
    };
    for (const HandlerRow& row : rows) {
        fieldLabel(row.label, row.hint);
        std::string name = (record.*row.handler).name;
        const bool changed = handlerPicker(row.label, name);
        hoverHint(row.hint);
        if (changed) {
            qor::mapedit::Polygon next = record;
            (next.*row.handler).name = name;
            applyPolygon(id, next, row.edit + (name.empty() ? std::string("none") : name));
        }
    }

    ImGui::SeparatorText("Flags");
    std::uint32_t bit = 0;
    bool on = false;
    if (flagsEditor("polyflags", qor::mapedit::polygonFlagOptions(), record.flags, 0, bit, on)) {
        qor::mapedit::Polygon changed = record;
        changed.flags = on ? changed.flags | bit : changed.flags & ~bit;
        applyPolygon(id, changed, fmt::format("{} polygon flag 0x{:X}", on ? "Set" : "Clear", bit));
    }

    ImGui::SeparatorText("Order");
    ImGui::AlignTextToFramePadding();
    ImGui::Text("Position %zu of %zu", index + 1, count);
    hoverHint(
        "The game takes the FIRST polygon in the list that holds a point: where polygons overlap, the earlier "
        "one wins.");
    ImGui::SameLine();
    ImGui::BeginDisabled(index == 0);
    if (ImGui::ArrowButton("##up", ImGuiDir_Up))
        reorderTo(id, index - 1);
    ImGui::EndDisabled();
    hoverHint("Earlier in the list: it wins over the ones after it where they overlap.");
    ImGui::SameLine();
    ImGui::BeginDisabled(index + 1 >= count);
    if (ImGui::ArrowButton("##down", ImGuiDir_Down))
        reorderTo(id, index + 1);
    ImGui::EndDisabled();
    sameLineIfFits("First");
    if (ImGui::SmallButton("First"))
        reorderTo(id, 0);
    sameLineIfFits("Last");
    if (ImGui::SmallButton("Last"))
        reorderTo(id, count - 1);

    if (const auto now = editor.document.polygonIndex(id)) {
        const std::vector<std::optional<qor::mapedit::CornerPosition>> corners =
            qor::mapedit::cornerSlots(editor.document, *now);
        markers::separatorText(fmt::format("Corners ({})", editor.document.polygons.polygons[*now].corners.size()));
        ImGui::TextDisabled("Drag them with the Polygon tool; Shift+click an edge adds one.");
        const float lines = std::min(static_cast<float>(corners.size()) + 1.5f, 10.0f);
        if (ImGui::BeginTable("##corners", 3,
                              ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp,
                              ImVec2(0, lines * ImGui::GetTextLineHeightWithSpacing()))) {
            ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, 30 * s);
            ImGui::TableSetupColumn("X", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("Y", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableHeadersRow();
            for (std::size_t i = 0; i < corners.size(); ++i) {
                if (!corners[i])
                    continue;
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                const std::string label = fmt::format("{}##c{}", i + 1, i);
                const bool picked = pickedCorner.picked && pickedCorner.polygonId == id && pickedCorner.index == i;
                if (ImGui::Selectable(label.c_str(), picked, ImGuiSelectableFlags_SpanAllColumns)) {
                    pickedCorner = {id, i, true};
                    centreView(false, {corners[i]->x, corners[i]->y});
                }
                ImGui::TableNextColumn();
                ImGui::Text("%.1f", corners[i]->x);
                ImGui::TableNextColumn();
                ImGui::Text("%.1f", corners[i]->y);
            }
            ImGui::EndTable();
        }
    }
    if (ImGui::Button("Frame"))
        frameSelection({id});
    sameLineIfFits("Edit Corners");
    if (ImGui::Button("Edit Corners"))
        editor.tool = MapEditor::Tool::Polygon;
    hoverHint("The Polygon tool: drag corners, Shift+click edges, right click deletes a corner.");
    ImGui::PopID();
    flushFieldNote();
}

} // namespace qorsdl
