// The Waypoints window (every waypoint, searched, sorted, selected, turned
// on and off, deleted) and the waypoint part of the Properties panel (one
// waypoint's name, position, flags and links; several at once: flags and a
// chain of links).

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/marker_options.h"
#include "mapedit/commands/waypoint_commands.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/selection/delete_selection.h"
#include "qor/core/ascii_case.h"
#include "qor/core/format_error.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/markers/marker_view.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

std::string nameOf(const qor::map::Waypoint& w) {
    return qor::mapedit::fromCp1252(w.name.substr(0, w.name.find('\0')));
}

bool listed(const qor::map::Waypoint& w, const std::string& search) {
    if (search.empty())
        return true;
    if (std::to_string(w.id).find(search) != std::string::npos)
        return true;
    return qor::lowerAscii(nameOf(w)).find(search) != std::string::npos;
}

bool linksBack(const qor::mapedit::MapDocument& doc, std::uint32_t from, std::uint32_t to) {
    const qor::map::Waypoint* target = qor::mapedit::findWaypoint(doc, to);
    if (!target)
        return false;
    return std::any_of(target->links.begin(), target->links.end(),
                       [from](const qor::map::WaypointLink& l) { return l.target == from; });
}

} // namespace

bool MarkerTools::floatField(const char* label, const char* name, float& result, float current, float speed,
                             float minimum, float maximum) {
    FieldBuffer& b = fieldState(label);
    if (!b.active)
        b.colour[0] = current;
    float value = b.colour[0];
    // Dragging stays within the bounds; a typed number past them is stored
    // at the bound and said, so that nothing changes without a word.
    ImGui::DragFloat(label, &value, speed, minimum, maximum, "%.2f");
    const bool finiteValue = std::isfinite(value);
    const float typed = finiteValue ? value : current;
    b.colour[0] = std::clamp(typed, minimum, maximum);
    b.active = ImGui::IsItemActive();
    if (!ImGui::IsItemDeactivatedAfterEdit())
        return false;
    b.active = false;
    if (!finiteValue)
        editor.editNote = std::string(name) + ": not a number, kept " + fmt::format("{:.7g}", current);
    else if (typed != b.colour[0])
        editor.editNote =
            fmt::format("{}: {:.7g} is {} than it takes: set to its {}, {:.7g}", name, typed,
                        typed > maximum ? "more" : "less", typed > maximum ? "most" : "least", b.colour[0]);
    if (b.colour[0] == current) {
        if (!editor.editNote.empty())
            editor.setStatus(editor.editNote);
        return false;
    }
    result = b.colour[0];
    return true;
}

void MarkerTools::waypointsWindow() {
    editor::PanelWindows windows(editor);
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(360 * s, 420 * s), ImGuiCond_FirstUseEver);
    if (!windows.begin("Waypoints", &waypointsWindowOpen)) {
        windows.end();
        return;
    }
    const auto& all = editor.document.wayPoints.waypoints;
    std::size_t enabled = 0, links = 0;
    for (const auto& w : all) {
        enabled += (w.flags & 1) != 0;
        links += w.links.size();
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##wpsearch", "Search by number or name", waypointSearch.data(), waypointSearch.size());
    const std::string search = qor::lowerAscii(waypointSearch.data());
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (listed(all[i], search))
            rows.push_back(i);
    ImGui::Text("%zu waypoints, %zu enabled, %zu links", all.size(), enabled, links);
    if (!search.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("(%zu listed)", rows.size());
    }
    std::set<std::uint32_t> ids;
    for (std::size_t r : rows)
        ids.insert(all[r].id);

    ImGui::BeginDisabled(rows.empty());
    if (ImGui::Button("Enable All"))
        editor.apply(qor::mapedit::enableWaypoints(editor.document, ids, true));
    hoverHint(
        "Turns every listed waypoint on (with no search: every waypoint). The old editor's button of this name "
        "deleted them all.");
    sameLineIfFits("Disable All");
    if (ImGui::Button("Disable All"))
        editor.apply(qor::mapedit::enableWaypoints(editor.document, ids, false));
    hoverHint("Turns every listed waypoint off.");
    sameLineIfFits("Select Listed");
    if (ImGui::Button("Select Listed"))
        selectWaypoints(ids, std::nullopt);
    sameLineIfFits("Delete Listed");
    if (ImGui::Button("Delete Listed")) {
        qor::mapedit::Selection doomed;
        doomed.waypoints = ids;
        if (editor.apply(qor::mapedit::deleteSelection(editor.document, doomed)))
            editor.select({}, true);
    }
    hoverHint("Deletes every listed waypoint and the links to them (undoable).");
    ImGui::EndDisabled();

    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp |
                                  ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("##wps", 6, flags)) {
        windows.end();
        return;
    }
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Id", ImGuiTableColumnFlags_DefaultSort | ImGuiTableColumnFlags_WidthStretch, 0.55f);
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch, 1.6f);
    ImGui::TableSetupColumn("X", ImGuiTableColumnFlags_WidthStretch, 0.65f);
    ImGui::TableSetupColumn("Y", ImGuiTableColumnFlags_WidthStretch, 0.65f);
    ImGui::TableSetupColumn("On", ImGuiTableColumnFlags_WidthStretch, 0.4f);
    ImGui::TableSetupColumn("Links", ImGuiTableColumnFlags_WidthStretch, 0.5f);
    ImGui::TableHeadersRow();
    if (const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsCount > 0) {
        const int column = specs->Specs[0].ColumnIndex;
        const bool down = specs->Specs[0].SortDirection == ImGuiSortDirection_Descending;
        const auto key = [&](const qor::map::Waypoint& a, const qor::map::Waypoint& b) {
            switch (column) {
                case 1:
                    return a.name < b.name;
                case 2:
                    return a.x < b.x;
                case 3:
                    return a.y < b.y;
                case 4:
                    return (a.flags & 1) < (b.flags & 1);
                case 5:
                    return a.links.size() < b.links.size();
                default:
                    return a.id < b.id;
            }
        };
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
            return down ? key(all[b], all[a]) : key(all[a], all[b]);
        });
    }
    std::optional<std::size_t> clicked;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step())
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const qor::map::Waypoint& w = all[rows[static_cast<std::size_t>(r)]];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const std::string label = fmt::format("{}##wp{}", w.id, w.id);
            if (ImGui::Selectable(label.c_str(), editor.selection.waypoints.contains(w.id),
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick))
                clicked = static_cast<std::size_t>(r);
            hoverHint("Double click to go to it; Ctrl / Shift to select several.");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(nameOf(w).c_str());
            ImGui::TableNextColumn();
            ImGui::Text("%.0f", w.x);
            ImGui::TableNextColumn();
            ImGui::Text("%.0f", w.y);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted((w.flags & 1) ? "on" : "-");
            ImGui::TableNextColumn();
            ImGui::Text("%zu", w.links.size());
        }
    ImGui::EndTable();
    if (clicked) {
        const ImGuiIO& io = ImGui::GetIO();
        const qor::map::Waypoint& w = all[rows[*clicked]];
        const std::uint32_t id = w.id;
        const std::array<float, 2> at{w.x, w.y};
        if (io.KeyShift && waypointRowAnchor && *waypointRowAnchor < rows.size()) {
            std::set<std::uint32_t> chosen = editor.selection.waypoints;
            const std::size_t from = std::min(*waypointRowAnchor, *clicked),
                              to = std::max(*waypointRowAnchor, *clicked);
            for (std::size_t r = from; r <= to; ++r)
                chosen.insert(all[rows[r]].id);
            selectWaypoints(chosen, std::nullopt);
        } else if (io.KeyCtrl) {
            std::set<std::uint32_t> chosen = editor.selection.waypoints;
            if (!chosen.erase(id))
                chosen.insert(id);
            selectWaypoints(chosen, id);
            waypointRowAnchor = *clicked;
        } else {
            selectWaypoints({id}, id);
            waypointRowAnchor = *clicked;
        }
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            centreView(true, at);
    }
    windows.end();
}

void MarkerTools::linkChain(const std::vector<std::uint32_t>& ids) {
    qor::mapedit::MapDocument copy = editor.document;
    qor::mapedit::Edit chain;
    try {
        for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
            qor::mapedit::Edit pair = qor::mapedit::linkWaypoints(copy, ids[i], ids[i + 1], bothWays, newLinkClasses);
            if (pair.empty())
                continue;
            qor::mapedit::apply(copy, pair);
            chain.ops.insert(chain.ops.end(), pair.ops.begin(), pair.ops.end());
        }
    } catch (const qor::FormatError& e) {
        editor.setStatus(e.what());
        return;
    }
    if (chain.ops.empty())
        return;
    chain.label = fmt::format("Link {} waypoints in a chain", ids.size());
    editor.apply(chain);
}

void MarkerTools::waypointProperties() {
    const qor::mapedit::MapDocument& doc = editor.document;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : editor.selection.waypoints)
        if (qor::mapedit::findWaypoint(doc, id))
            ids.push_back(id);
    if (ids.empty())
        return;
    ImGui::PushID(fmt::format("wp{}.{}", ids.front(), ids.size()).c_str());
    if (ids.size() == 1)
        oneWaypoint(ids.front());
    else
        severalWaypoints(ids);
    ImGui::PopID();
    flushFieldNote();
}

void MarkerTools::oneWaypoint(std::uint32_t id) {
    const qor::map::Waypoint record = *qor::mapedit::findWaypoint(editor.document, id);
    ImGui::SeparatorText(fmt::format("Waypoint {}", id).c_str());

    fieldLabel("Name", "Scripts find waypoints by name (Waypoint(\"name\")). The map stores it as 8-bit text.");
    std::string bytes;
    if (mapTextField("##wpname", nameOf(record), 255, bytes)) {
        qor::map::Waypoint copy = record;
        copy.name = bytes;
        applyBuilt(
            [&] { return qor::mapedit::editWaypoint(editor.document, copy, fmt::format("Rename waypoint {}", id)); });
    }
    fieldLabel("Enabled", "Creatures, movers and scripts' waypoint searches use only enabled waypoints.");
    bool on = (record.flags & 1) != 0;
    if (ImGui::Checkbox("##wpon", &on))
        editor.apply(qor::mapedit::enableWaypoints(editor.document, {id}, on));
    fieldLabel("Position", "");
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    float value = 0;
    ImGui::SetNextItemWidth(half);
    if (floatField("##wpx", "Position x", value, record.x, 1, 0, 5887)) {
        qor::map::Waypoint copy = record;
        copy.x = value;
        applyBuilt(
            [&] { return qor::mapedit::editWaypoint(editor.document, copy, fmt::format("Move waypoint {}", id)); });
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(half);
    if (floatField("##wpy", "Position y", value, record.y, 1, 0, 5887)) {
        qor::map::Waypoint copy = record;
        copy.y = value;
        applyBuilt(
            [&] { return qor::mapedit::editWaypoint(editor.document, copy, fmt::format("Move waypoint {}", id)); });
    }

    ImGui::SeparatorText("Flags");
    std::uint32_t bit = 0;
    bool set = false;
    if (flagsEditor("wpflags", qor::mapedit::waypointFlagOptions(), record.flags, 0, bit, set))
        editor.apply(qor::mapedit::setWaypointFlag(editor.document, {id}, bit, set));
    if (record.flags & 0x2) {
        ImGui::TextColored(editor.themeColour(0),
                           "Flag 0x2 is the game's run-time mark: stored, it keeps the waypoint out of the searches.");
        if (ImGui::Button("Clear 0x2"))
            editor.apply(qor::mapedit::setWaypointFlag(editor.document, {id}, 0x2, false));
    }
    ImGui::TextDisabled("Route classes it offers (its links and links to it): %s",
                        fmt::format("0x{:X}", qor::mapedit::offeredClasses(editor.document, id)).c_str());
    hoverHint(
        "The game gives each waypoint the classes of its own links and of the links pointing at it; a search "
        "takes a waypoint when its classes meet the ones wanted (roaming monsters and Blink want 0x80).");

    ImGui::SeparatorText(fmt::format("Links ({})", record.links.size()).c_str());
    std::optional<std::uint32_t> goTo;
    if (ImGui::BeginTable("##wplinks", 4, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("To", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Classes");
        ImGui::TableSetupColumn("");
        ImGui::TableSetupColumn("");
        for (std::size_t i = 0; i < record.links.size(); ++i) {
            const qor::map::WaypointLink& link = record.links[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            std::string to = std::to_string(link.target);
            if (const qor::map::Waypoint* target = qor::mapedit::findWaypoint(editor.document, link.target)) {
                if (!nameOf(*target).empty())
                    to += " " + nameOf(*target);
                if (linksBack(editor.document, id, link.target))
                    to += "  (both ways)";
            }
            ImGui::TextUnformatted(to.c_str());
            ImGui::TableNextColumn();
            std::uint8_t classes = link.classes;
            if (routeClassesButton("lf", link.classes, classes))
                editor.apply(qor::mapedit::setLinkFlags(editor.document, id, link.target, classes));
            ImGui::TableNextColumn();
            if (ImGui::SmallButton("Go to"))
                goTo = link.target;
            hoverHint("Select the waypoint it leads to and show it.");
            ImGui::TableNextColumn();
            if (ImGui::SmallButton("Remove"))
                editor.apply(qor::mapedit::unlinkWaypoints(editor.document, id, link.target, false));
            hoverHint("Removes this link (one way: the link back, if any, stays).");
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Add Link...")) {
        MapEditor::PickRequest request;
        request.prompt = fmt::format("Click the waypoint {} links to (Shift: both ways)", id);
        request.anchor = {record.x, record.y};
        request.showLine = true;
        request.tag = "waypoint.addLink";
        request.callback = [this, id](const MapEditor::PickResult& result) {
            if (!result.hasWaypoint)
                return;
            const bool both = bothWays || result.shift;
            applyBuilt([&] {
                return qor::mapedit::linkWaypoints(editor.document, id, result.waypointId, both, newLinkClasses);
            });
        };
        editor.pick(2, std::move(request));
    }
    hoverHint("Pick the waypoint on the map. The new link gets the Waypoint tool's link classes.");
    const std::vector<qor::mapedit::IncomingLink> incoming = qor::mapedit::linksInto(editor.document, id);
    if (!incoming.empty()) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("Linked from:");
        for (const qor::mapedit::IncomingLink& in : incoming) {
            ImGui::SameLine();
            const std::string label = fmt::format("{}##in{}", in.source, in.source);
            if (ImGui::SmallButton(label.c_str()))
                goTo = in.source;
            hoverHint(fmt::format("A link from waypoint {} (classes 0x{:X}): click to go to it.", in.source, in.classes)
                          .c_str());
        }
    }
    if (editor.propertyPanel)
        editor.propertyPanel->linkedFromWaypoint(editor, id, "wpLinkedFrom");
    if (goTo)
        if (const qor::map::Waypoint* target = qor::mapedit::findWaypoint(editor.document, *goTo)) {
            const std::array<float, 2> at{target->x, target->y};
            centreView(false, at);
            selectWaypoints({*goTo}, *goTo);
        }
}

void MarkerTools::severalWaypoints(const std::vector<std::uint32_t>& ids) {
    const std::set<std::uint32_t> set(ids.begin(), ids.end());
    ImGui::SeparatorText(fmt::format("{} waypoints", ids.size()).c_str());
    if (ImGui::Button("Enable"))
        editor.apply(qor::mapedit::enableWaypoints(editor.document, set, true));
    sameLineIfFits("Disable");
    if (ImGui::Button("Disable"))
        editor.apply(qor::mapedit::enableWaypoints(editor.document, set, false));
    sameLineIfFits("Delete");
    if (ImGui::Button("Delete")) {
        editor.deleteSelection();
        return;
    }
    std::uint32_t any = 0, every = ~std::uint32_t{0};
    std::size_t links = 0;
    for (std::uint32_t id : ids) {
        const qor::map::Waypoint* w = qor::mapedit::findWaypoint(editor.document, id);
        any |= w->flags;
        every &= w->flags;
        links += w->links.size();
    }
    ImGui::SeparatorText("Flags (on all)");
    std::uint32_t bit = 0;
    bool on = false;
    if (flagsEditor("wpflags", qor::mapedit::waypointFlagOptions(), any, any & ~every, bit, on))
        editor.apply(qor::mapedit::setWaypointFlag(editor.document, set, bit, on));
    ImGui::SeparatorText("Links");
    ImGui::Text("%zu links from these waypoints", links);
    if (ImGui::Button("Link them in a chain"))
        linkChain(ids);
    hoverHint(
        "Each links to the next in id order (both ways when the tool's Both ways is on), with the tool's link "
        "classes.");
}

} // namespace qorsdl
