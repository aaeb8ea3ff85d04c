// The Groups window: the map's script groups listed, searched and made,
// and below the list the shown group's name, kind, id, problems and
// members, picked on the map or taken from the selection. While a group is
// shown this editor holds its session lock; groups others hold are marked.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/group_checks.h"
#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/selection/selection_queries.h"
#include "qor/core/ascii_case.h"
#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/markers/marker_view.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace qorsdl {
namespace {

std::string utf8(const std::string& bytes) {
    return qor::mapedit::fromCp1252(bytes.substr(0, bytes.find('\0')));
}

std::size_t memberCount(const qor::map::Group& g) {
    return g.kind == 2 ? g.wallMembers.size() : g.members.size();
}

std::string kindName(std::uint8_t kind) {
    return std::string(qor::mapedit::groupKindName(kind));
}

qor::mapedit::ElementKey groupKey(std::uint32_t key) {
    return qor::mapedit::elementKey(qor::mapedit::ElementKind::Group, static_cast<std::int32_t>(key));
}

std::uint32_t keyAt(const qor::mapedit::MapDocument& doc, std::size_t position) {
    return position < doc.groupIds.size() ? doc.groupIds[position] : 0;
}

// How many groups have this id.
std::size_t sharing(const qor::mapedit::MapDocument& doc, std::uint32_t id) {
    return static_cast<std::size_t>(std::count_if(doc.groupData.groups.begin(), doc.groupData.groups.end(),
                                                  [id](const qor::map::Group& g) { return g.id == id; }));
}

} // namespace

std::string MarkerTools::memberName(const qor::map::Group& group, std::size_t position) const {
    const qor::mapedit::MapDocument& doc = editor.document;
    if (group.kind == 2) {
        if (position >= group.wallMembers.size())
            return "?";
        const qor::map::GroupWall& w = group.wallMembers[position];
        std::string text = fmt::format("Wall {},{}", w.x, w.y);
        if (w.x >= 0 && w.x <= 255 && w.y >= 0 && w.y <= 255) {
            const auto wall = doc.wallAt({static_cast<std::uint8_t>(w.x), static_cast<std::uint8_t>(w.y)});
            if (!wall)
                text += " (no wall)";
            else if (const qor::things::ThingDb* db = editor.context.things;
                     db && wall->wall.material < db->walls.size())
                text += " " + db->walls[wall->wall.material].name;
        }
        return text;
    }
    if (position >= group.members.size())
        return "?";
    const std::uint32_t member = group.members[position];
    switch (group.kind) {
        case 3: {
            std::string text = fmt::format("Group {}", static_cast<std::int32_t>(member));
            if (const qor::map::Group* g = qor::mapedit::findGroup(doc, member))
                return text + " \"" + utf8(g->name) + "\" (" + kindName(g->kind) + ")";
            return text + " (missing)";
        }
        case 1: {
            if (const qor::map::Waypoint* w = qor::mapedit::findWaypoint(doc, member)) {
                std::string text = fmt::format("Waypoint {}", member);
                const std::string name = utf8(w->name);
                return name.empty() ? text : text + " \"" + name + "\"";
            }
            return fmt::format("Waypoint {} (missing)", member);
        }
        case 0:
            for (const auto& [id, o] : doc.objects)
                if (o.header.extent == member) {
                    std::string text = fmt::format("{} #{}", o.typeName, member);
                    if (o.header.details && !o.header.details->scriptName.empty())
                        text += " \"" + o.header.details->scriptName + "\"";
                    return text;
                }
            return fmt::format("#{} (no object has it)", member);
        default:
            return "?";
    }
}

std::optional<std::array<float, 2>> MarkerTools::memberPosition(const qor::map::Group& group,
                                                                std::size_t position) const {
    const qor::mapedit::MapDocument& doc = editor.document;
    if (group.kind == 2) {
        if (position >= group.wallMembers.size())
            return std::nullopt;
        const qor::map::GroupWall& w = group.wallMembers[position];
        return std::array<float, 2>{static_cast<float>(w.x) * 23 + 11.5f, static_cast<float>(w.y) * 23 + 11.5f};
    }
    if (position >= group.members.size())
        return std::nullopt;
    const std::uint32_t member = group.members[position];
    if (group.kind == 1) {
        if (const qor::map::Waypoint* w = qor::mapedit::findWaypoint(doc, member))
            return std::array<float, 2>{w->x, w->y};
        return std::nullopt;
    }
    if (group.kind == 0)
        for (const auto& [id, o] : doc.objects)
            if (o.carrier == 0 && o.header.extent == member)
                return std::array<float, 2>{o.header.x, o.header.y};
    return std::nullopt;
}

void MarkerTools::pickMembers(std::uint32_t key) {
    const auto position = editor.document.groupIndex(key);
    if (!position)
        return;
    const qor::map::Group& g = editor.document.groupData.groups[*position];
    const char* what = g.kind == 0 ? "objects" : g.kind == 1 ? "waypoints" : "walls";
    MapEditor::PickRequest request;
    request.prompt = fmt::format("Click {} to add to {} (Shift+click removes)", what, utf8(g.name));
    request.stays = true;
    request.tag = "group.members";
    request.callback = [this, key](const MapEditor::PickResult& result) {
        qor::mapedit::Selection picked;
        if (result.hasObject)
            picked.objects.insert(result.objectId);
        if (result.hasWaypoint)
            picked.waypoints.insert(result.waypointId);
        if (result.hasWall)
            picked.walls.insert(result.wall);
        qor::mapedit::Edit edit;
        try {
            edit = result.shift ? qor::mapedit::removeSelectionFromGroup(editor.document, key, picked)
                                : qor::mapedit::addSelectionToGroup(editor.document, key, picked);
        } catch (const qor::FormatError& e) {
            editor.setStatus(e.what());
            return;
        }
        if (edit.empty()) {
            editor.setStatus(result.shift ? "Not a member" : "Already a member");
            return;
        }
        editor.apply(edit);
    };
    editor.pick(g.kind == 0 ? 1 : g.kind == 1 ? 2 : 3, std::move(request));
    pickingMembers = true;
}

bool MarkerTools::openGroup(MapEditor&, std::uint32_t key) {
    if (!editor.document.groupIndex(key))
        return false;
    if (pickingMembers && (!groupSelected || selectedGroup != key))
        editor.cancelPick();
    groupSelected = true;
    selectedGroup = key;
    groupsWindowOpen = true;
    if (ImGui::GetCurrentContext())
        editor::PanelWindows(editor).focus("Groups");
    return true;
}

void MarkerTools::syncGroupLocks() {
    // Step 1: locks this editor holds that no open window shows any more.
    const qor::mapedit::ElementKeys held = editor.heldElements;
    for (const qor::mapedit::ElementKey& key : held)
        if (key.kind == static_cast<std::uint8_t>(qor::mapedit::ElementKind::Group) &&
            !(groupsWindowOpen && groupSelected && key == groupKey(selectedGroup)))
            editor.holdElement(key, false);
    if (groupSelected && !editor.document.groupIndex(selectedGroup))
        groupSelected = false;
    if (groupsWindowOpen && groupSelected) {
        const qor::mapedit::ElementKey key = groupKey(selectedGroup);
        if (editor.heldByOther(key))
            groupSelected = false;
        else if (!editor.heldElements.contains(key) && !editor.holdElement(key, true))
            groupSelected = false;
    }
    if (!groupsWindowOpen && pickingMembers) {
        pickingMembers = false;
        if (editor.pickRequest && editor.pickRequest->tag == "group.members")
            editor.cancelPick();
    }
}

void MarkerTools::groupsWindow() {
    editor::PanelWindows windows(editor);
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(380 * s, 520 * s), ImGuiCond_FirstUseEver);
    if (!windows.begin("Groups", &groupsWindowOpen)) {
        windows.end();
        return;
    }
    const qor::mapedit::MapDocument& doc = editor.document;
    ImGui::SetNextItemWidth(160 * s);
    ImGui::InputTextWithHint("##newgroup", "New group's name", newGroupName.data(), newGroupName.size());
    hoverHint("Scripts find a group by its name (ObjectGroup(\"name\"), WaypointGroup, WallGroup).");
    sameLineIfFits("Waypoints  WW");
    ImGui::SetNextItemWidth(110 * s);
    const char* kinds[] = {"Objects", "Waypoints", "Walls", "Groups"};
    ImGui::Combo("##newkind", &newGroupKind, kinds, 4);
    hoverHint(
        "What its members are: objects (by extent), waypoints, walls, or other groups (a group of groups: the "
        "scripts' for-each walks each).");
    const std::string name = qor::mapedit::toCp1252(newGroupName.data());
    sameLineIfFits("Create");
    ImGui::BeginDisabled(name.empty() || name.size() > qor::mapedit::maxGroupNameBuffer);
    if (ImGui::Button("Create")) {
        std::uint32_t key = 0;
        // What is selected of the group's kind goes into it.
        if (editor.apply(qor::mapedit::addGroup(editor.document, name,
                                                static_cast<std::uint8_t>(std::clamp(newGroupKind, 0, 3)),
                                                editor.selection, &key))) {
            groupSelected = true;
            selectedGroup = key;
            newGroupName.fill('\0');
        }
    }
    ImGui::EndDisabled();
    if (name.size() > qor::mapedit::maxGroupNameBuffer)
        ImGui::TextColored(editor.themeColour(0), "Longer than the game's 75-byte name buffer.");
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##groupsearch", "Search groups", groupSearch.data(), groupSearch.size());
    const std::string search = qor::lowerAscii(groupSearch.data());

    const auto& groups = editor.document.groupData.groups;
    const float tableHeight =
        groupSelected ? ImGui::GetTextLineHeightWithSpacing() * std::min(9.0f, static_cast<float>(groups.size()) + 1.5f)
                      : 0.0f;
    std::optional<std::uint32_t> clicked;
    // The columns are as wide as their texts; a panel too narrow for the
    // longest name scrolls sideways rather than cutting the names.
    float kindWidth = ImGui::CalcTextSize("Kind").x, nameWidth = ImGui::CalcTextSize("(no name)").x;
    for (const qor::map::Group& g : groups) {
        kindWidth = std::max(kindWidth, ImGui::CalcTextSize(kindName(g.kind).c_str()).x);
        nameWidth = std::max(nameWidth, ImGui::CalcTextSize(utf8(g.name).c_str()).x);
    }
    const float membersWidth = ImGui::CalcTextSize("Members").x, markWidth = 16 * s;
    const float padding = 8 * ImGui::GetStyle().CellPadding.x + 4;
    const bool sideways = nameWidth + kindWidth + membersWidth + markWidth + padding > ImGui::GetContentRegionAvail().x;
    if (ImGui::BeginTable("##groups", 4,
                          ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                              (sideways ? ImGuiTableFlags_ScrollX : 0),
                          ImVec2(0, tableHeight))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        if (sideways)
            ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthFixed, nameWidth);
        else
            ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Kind", ImGuiTableColumnFlags_WidthFixed, kindWidth);
        ImGui::TableSetupColumn("Members", ImGuiTableColumnFlags_WidthFixed, membersWidth);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, markWidth);
        ImGui::TableHeadersRow();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const qor::map::Group& g = groups[i];
            const std::string shown = utf8(g.name);
            if (!search.empty() && qor::lowerAscii(shown).find(search) == std::string::npos)
                continue;
            const std::uint32_t key = keyAt(doc, i);
            ImGui::PushID(static_cast<int>(key));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // The name is drawn as text: a "##" in it must hide nothing.
            if (ImGui::Selectable("##g", groupSelected && key == selectedGroup, ImGuiSelectableFlags_SpanAllColumns))
                clicked = key;
            ImGui::SameLine(0, 0);
            ImGui::TextUnformatted(shown.empty() ? "(no name)" : shown.c_str());
            if (const auto other = editor.heldByOther(groupKey(key))) {
                ImGui::SameLine();
                ImGui::TextColored(editor.themeColour(2), "(being edited by %s)", editor.editorName(*other).c_str());
            }
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(kindName(g.kind).c_str());
            ImGui::TableNextColumn();
            ImGui::Text("%zu", memberCount(g));
            ImGui::TableNextColumn();
            const std::vector<std::string> problems = qor::mapedit::checkGroup(doc, i);
            if (!problems.empty()) {
                ImGui::TextColored(editor.themeColour(1), "!");
                if (ImGui::IsItemHovered()) {
                    std::string all;
                    for (const std::string& p : problems)
                        all += (all.empty() ? "" : "\n") + p;
                    ImGui::SetTooltip("%s", all.c_str());
                }
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (clicked && (!groupSelected || *clicked != selectedGroup)) {
        if (pickingMembers)
            editor.cancelPick();
        groupSelected = true;
        selectedGroup = *clicked;
    }
    if (groups.empty())
        ImGui::TextDisabled("No groups yet.");
    if (groupSelected)
        if (const auto position = editor.document.groupIndex(selectedGroup))
            groupPanel(*position);
    kindChangePopup();
    windows.end();
}

void MarkerTools::kindChangePopup() {
    if (kindChangePending)
        ImGui::OpenPopup("Change group kind?");
    if (!ImGui::BeginPopupModal("Change group kind?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const auto position = editor.document.groupIndex(kindChangeGroup);
    if (!kindChangePending || !position) {
        kindChangePending = false;
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const qor::map::Group& g = editor.document.groupData.groups[*position];
    const auto kind = static_cast<std::uint8_t>(std::clamp(kindChangeKind, 0, 3));
    ImGui::Text("%s has %zu members. Changing its kind to %s clears them.", utf8(g.name).c_str(), memberCount(g),
                kindName(kind).c_str());
    if (ImGui::Button("Change and Clear")) {
        qor::map::Group copy = g;
        copy.kind = kind;
        copy.members.clear();
        copy.wallMembers.clear();
        editor.apply(qor::mapedit::editGroup(editor.document, kindChangeGroup, copy,
                                             "Group " + utf8(g.name) + " kind " + kindName(kind)));
        kindChangePending = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape)) {
        kindChangePending = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void MarkerTools::groupPanel(std::size_t position) {
    const qor::mapedit::MapDocument& doc = editor.document;
    const std::uint32_t key = keyAt(doc, position);
    const qor::map::Group group = doc.groupData.groups[position];
    const std::string name = utf8(group.name);
    ImGui::PushID(fmt::format("group{}", key).c_str());
    markers::separatorText("Group: " + name);

    fieldLabel("Name", "Scripts find the group by this name (compiled into its id).");
    std::string bytes;
    if (mapTextField("##gname", name, qor::mapedit::maxGroupNameBuffer, bytes)) {
        qor::map::Group copy = group;
        copy.name = bytes;
        editor.apply(qor::mapedit::editGroup(editor.document, key, copy, "Rename group " + bytes));
    }
    fieldLabel("Kind", "What its members are. Changing it clears the members (asks first).");
    const char* kinds[] = {"Objects", "Waypoints", "Walls", "Groups (kind 3)"};
    int kind = group.kind;
    if (ImGui::Combo("##gkind", &kind, kinds, 4) && kind != group.kind) {
        if (memberCount(group) > 0) {
            kindChangeKind = kind;
            kindChangeGroup = key;
            kindChangePending = true;
        } else {
            qor::map::Group copy = group;
            copy.kind = static_cast<std::uint8_t>(kind);
            editor.apply(
                qor::mapedit::editGroup(editor.document, key, copy, "Group " + name + " kind " + kindName(copy.kind)));
        }
    }
    fieldLabel("Id", "The number scripts reach the group by (the compiler turns the name into it). It must be unique.");
    ImGui::Text("%d", static_cast<std::int32_t>(group.id));
    if (sharing(editor.document, group.id) >= 2) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Give it a fresh id")) {
            qor::map::Group copy = group;
            copy.id = qor::mapedit::nextGroupNumber(editor.document);
            editor.apply(qor::mapedit::editGroup(
                editor.document, key, copy, fmt::format("Group {} id {}", name, static_cast<std::int32_t>(copy.id))));
        }
        hoverHint("Another group has the same id: scripts reach only the last of them.");
    }
    for (const std::string& problem : qor::mapedit::checkGroup(editor.document, position)) {
        ImGui::PushStyleColor(ImGuiCol_Text, editor.themeColour(1));
        ImGui::TextWrapped("! %s", problem.c_str());
        ImGui::PopStyleColor();
    }

    if (group.kind == 3) {
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::BeginCombo("##addgroup", "Add a group...")) {
            const auto& groups = editor.document.groupData.groups;
            for (std::size_t i = 0; i < groups.size(); ++i) {
                const qor::map::Group& g = groups[i];
                if (g.id == group.id || qor::mapedit::groupReaches(editor.document, group.id, g.id) ||
                    std::find(group.members.begin(), group.members.end(), g.id) != group.members.end())
                    continue;
                ImGui::PushID(static_cast<int>(i));
                const std::string item =
                    fmt::format("{} ({}, id {})", utf8(g.name), kindName(g.kind), static_cast<std::int32_t>(g.id));
                const bool chosen = ImGui::Selectable("##add");
                ImGui::SameLine(0, 0);
                ImGui::TextUnformatted(item.c_str());
                if (chosen)
                    editor.apply(qor::mapedit::addGroupMembers(editor.document, key, {g.id}));
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        hoverHint("The scripts' for-each over this group walks each member group in turn.");
    } else {
        const bool picking = pickingMembers && editor.pickRequest;
        if (ImGui::Button(picking ? "Picking... (click to stop)" : "Pick on the Map")) {
            if (picking)
                editor.cancelPick();
            else
                pickMembers(key);
        }
        hoverHint("Click members on the map one after another; Shift+click removes one. Right click or Escape stops.");
        const qor::mapedit::Selection& sel = editor.selection;
        const bool anything = !sel.objects.empty() || !sel.walls.empty() || !sel.tiles.empty() ||
                              !sel.waypoints.empty() || !sel.polygons.empty();
        ImGui::BeginDisabled(!anything);
        sameLineIfFits("Add Selection");
        if (ImGui::Button("Add Selection") &&
            !editor.apply(qor::mapedit::addSelectionToGroup(editor.document, key, editor.selection)))
            editor.setStatus("Nothing selected fits this group's kind (or it's in already)");
        hoverHint("The selected objects, waypoints or walls (those of the group's kind) become members.");
        sameLineIfFits("Remove Selection");
        if (ImGui::Button("Remove Selection"))
            editor.apply(qor::mapedit::removeSelectionFromGroup(editor.document, key, editor.selection));
        ImGui::EndDisabled();
        sameLineIfFits("Select Members");
        if (ImGui::Button("Select Members")) {
            qor::mapedit::Selection members = qor::mapedit::groupSelection(editor.document, group);
            if (const auto bounds = qor::mapedit::selectionBounds(editor.document, members))
                editor.showArea(bounds->minX, bounds->minY, bounds->maxX, bounds->maxY);
            editor.select(std::move(members));
        }
        hoverHint("Selects the members on the map (and frames them).");
    }
    if (ImGui::Button("Delete Group")) {
        if (pickingMembers)
            editor.cancelPick();
        editor.apply(qor::mapedit::deleteGroup(editor.document, key));
        groupSelected = false;
        ImGui::PopID();
        return;
    }
    hoverHint("Deletes the group (undoable); its members stay on the map.");

    const std::size_t count = memberCount(group);
    ImGui::SeparatorText(fmt::format("Members ({})", count).c_str());
    std::optional<std::size_t> removed;
    if (ImGui::BeginChild("##members", ImVec2(0, 0), ImGuiChildFlags_Borders)) {
        if (count == 0)
            ImGui::TextDisabled("%s", group.kind == 3 ? "No member groups." : "No members: pick them on the map.");
        for (std::size_t i = 0; i < count; ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::SmallButton("x"))
                removed = i;
            hoverHint("Remove this member.");
            ImGui::SameLine();
            const bool go = ImGui::Selectable("##m");
            hoverHint("Click to show it on the map.");
            ImGui::SameLine(0, 0);
            ImGui::TextUnformatted(memberName(group, i).c_str());
            if (go)
                if (const auto at = memberPosition(group, i))
                    centreView(false, *at);
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    if (removed) {
        qor::map::Group copy = group;
        if (copy.kind == 2)
            copy.wallMembers.erase(copy.wallMembers.begin() + static_cast<std::ptrdiff_t>(*removed));
        else
            copy.members.erase(copy.members.begin() + static_cast<std::ptrdiff_t>(*removed));
        editor.apply(qor::mapedit::editGroup(editor.document, key, copy, "Remove a member from group " + name));
    }
    ImGui::PopID();
    flushFieldNote();
}

} // namespace qorsdl
