// The marker tools' object: construction with the game's string table, the
// commands and the two wrapped editor commands, the window host, the input
// routing and the Tool Options of the Waypoint and Polygon tools.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/base/chord.h"
#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/marker_options.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/commands/waypoint_commands.h"
#include "qor/content/table_patches.h"
#include "qor/core/format_error.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/markers/quest_pictures.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <imgui.h>

#include <exception>
#include <set>

namespace qorsdl {

MarkerTools::MarkerTools(MapEditor& owner, ImageDecoder decoder) : editor(owner), decodeImage(std::move(decoder)) {
    if (!editor.context.gameFolder.empty()) {
        // Without a readable table the Game Texts picker and the text-key
        // fields go without; the editor opens all the same.
        try {
            // With the content packs' texts, as the game loads it.
            strings =
                qor::strings::StringTable::load(editor.context.gameFolder / "qor.csf", qor::content::stringPatch());
        } catch (const std::exception&) {
            strings.reset();
        }
    }
}

MarkerTools::~MarkerTools() {
    if (minimapTexture) {
        editor::dropTexturePixels(minimapTexture);
        SDL_DestroyTexture(minimapTexture);
        minimapTexture = nullptr;
    }
    minimapColours.clear();
    questPictures.reset();
    gameTexts = {};
    drawnCorners.clear();
    fieldBuffers.clear();
    strings.reset();
}

const qor::strings::StringTable* MarkerTools::stringTable(const MapEditor&) const {
    return strings ? &*strings : nullptr;
}

void MarkerTools::registerCommands(MapEditor&) {
    qor::mapedit::CommandRegistry& registry = editor.registry;
    auto add = [&registry](const char* id, const char* label, const char* menu, const char* shortcut, const char* hint,
                           std::function<void()> action, std::function<bool()> enabled = {},
                           std::function<bool()> checked = {}) {
        registry.add(id, label, menu, shortcut, hint, std::move(action), std::move(enabled), std::move(checked));
    };
    auto window = [&add](const char* id, const char* label, const char* shortcut, const char* hint, bool* open) {
        add(
            id, label, "Window", shortcut, hint, [open] { *open = !*open; }, {}, [open] { return *open; });
    };
    window("window.mapInfo", "Map Info", "Ctrl+Shift+M",
           "The map's title, credits, game types, version, players, quest intro, ambient light and intro text.",
           &mapInfoWindowOpen);
    window("window.waypoints", "Waypoints", "Ctrl+Shift+W",
           "Every waypoint: search, sort, select, enable or disable, go to.", &waypointsWindowOpen);
    window("window.polygons", "Polygons", "",
           "The polygons in their list order (the game's priority): select, reorder, new, delete.",
           &polygonsWindowOpen);
    window("window.groups", "Groups", "Ctrl+Shift+G",
           "Script groups of objects, waypoints, walls or groups: members picked on the map.", &groupsWindowOpen);
    window("window.minimap", "Minimap", "M",
           "The whole map at a glance: click or drag to move the view; the symmetry guides.", &minimapWindowOpen);
    window("window.strings", "Game Texts", "",
           "The game's string table (qor.csf): search labels and texts, copy a label.", &gameTextsWindowOpen);
    const auto anyWaypoint = [this] { return !editor.document.wayPoints.waypoints.empty(); };
    add(
        "waypoint.enableAll", "Enable All Waypoints", "Tools", "",
        "Turns every waypoint on (the old editor's button of this name deleted them all).", [this] { enableAll(true); },
        anyWaypoint, [] { return false; });
    add(
        "waypoint.disableAll", "Disable All Waypoints", "Tools", "",
        "Turns every waypoint off (scripts can turn them on).", [this] { enableAll(false); }, anyWaypoint,
        [] { return false; });
    add(
        "waypoint.connect", "Waypoint Connect Mode", "Tools", "",
        "The Waypoint tool links: click links the selected waypoint to the one clicked and selects it (chains), "
        "Shift+click unlinks.",
        [this] {
            editor.tool = MapEditor::Tool::Waypoint;
            waypointMode = waypointMode == 1 ? 0 : 1;
        },
        {}, [this] { return waypointMode == 1; });
    add(
        "polygon.new", "New Polygon", "Tools", "",
        "Draw a new polygon: click its corners; Enter, a double click or a click on the first corner closes it.",
        [this] { startPolygon(); }, {}, [] { return false; });
    add(
        "view.ambientPreview", "Polygons' Ambient Preview", "View", "",
        "Fills each polygon with its ambient light (darker polygons more opaque).",
        [this] { ambientPreview = !ambientPreview; }, {}, [this] { return ambientPreview; });

    // Delete takes the picked corner first; Escape ends the drawing or the
    // drag before it deselects.
    if (const qor::mapedit::Command* found = registry.find("edit.delete")) {
        qor::mapedit::Command wrapped = *found;
        auto ownAction = found->action;
        auto ownEnabled = found->enabledTest;
        wrapped.action = [this, ownAction] {
            if (editor.tool == MapEditor::Tool::Polygon && pickedCorner.picked && deletePickedCorner())
                return;
            if (ownAction)
                ownAction();
        };
        wrapped.enabledTest = [this, ownEnabled] {
            if (editor.tool == MapEditor::Tool::Polygon && pickedCorner.picked)
                return true;
            return ownEnabled ? ownEnabled() : true;
        };
        registry.add(std::move(wrapped));
    }
    if (const qor::mapedit::Command* found = registry.find("select.none")) {
        qor::mapedit::Command wrapped = *found;
        auto ownAction = found->action;
        wrapped.action = [this, ownAction] {
            if (editor.tool == MapEditor::Tool::Polygon && polygonDrawing != 0) {
                cancelPolygon();
                return;
            }
            if (drag.kind != NoDrag) {
                drag.kind = NoDrag;
                return;
            }
            if (ownAction)
                ownAction();
        };
        registry.add(std::move(wrapped));
    }
}

void MarkerTools::enableAll(bool on) {
    std::set<std::uint32_t> ids;
    for (const auto& w : editor.document.wayPoints.waypoints)
        ids.insert(w.id);
    const qor::mapedit::Edit edit = qor::mapedit::enableWaypoints(editor.document, ids, on);
    if (edit.empty()) {
        editor.setStatus(on ? "Every waypoint is enabled already" : "Every waypoint is disabled already");
        return;
    }
    editor.apply(edit);
}

bool MarkerTools::applyBuilt(const std::function<qor::mapedit::Edit()>& build) {
    qor::mapedit::Edit edit;
    try {
        edit = build();
    } catch (const qor::FormatError& e) {
        editor.setStatus(e.what());
        return false;
    }
    return editor.apply(edit);
}

bool MarkerTools::cancelDrag(MapEditor&) {
    const bool was = drag.kind != NoDrag;
    drag.kind = NoDrag;
    return was;
}

void MarkerTools::drawWindows() {
    const MapEditor::Tool tool = editor.tool;
    if (tool != MapEditor::Tool::Polygon && polygonDrawing != 0) {
        drawnCorners.clear();
        polygonDrawing = 0;
    }
    if (tool != MapEditor::Tool::Waypoint && tool != MapEditor::Tool::Polygon)
        drag.kind = NoDrag;
    if (pickedCorner.picked && !editor.selection.polygons.contains(pickedCorner.polygonId))
        pickedCorner.picked = false;
    if (pickingMembers && !editor.pickRequest)
        pickingMembers = false;
    if (fieldBuffers.size() > 2048)
        std::erase_if(fieldBuffers, [](const auto& entry) { return !entry.second.marked && !entry.second.active; });
    // A target belongs to one opening of the Game Texts window, however it
    // was closed.
    if (!gameTextsWindowOpen)
        gameTexts.target = nullptr;
    syncLocks();

    // The windows of the marker panels draw here in this order once they
    // exist; each takes the keyboard in its first three frames after it
    // opens. Quest Pictures comes with Map Info, without a countdown.
    struct Panel {
        bool* open;
        const char* name;
        std::function<void()> draw;
    };
    const std::array<Panel, 6> panels{{{&waypointsWindowOpen, "Waypoints", [this] { waypointsWindow(); }},
                                       {&polygonsWindowOpen, "Polygons", [this] { polygonsWindow(); }},
                                       {&groupsWindowOpen, "Groups", [this] { groupsWindow(); }},
                                       {&mapInfoWindowOpen, "Map Info", [this] { mapInfoPanel(); }},
                                       {&minimapWindowOpen, "Minimap", [this] { minimapWindow(); }},
                                       {&gameTextsWindowOpen, "Game Texts", [this] { gameTextsWindow(); }}}};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const Panel& panel = panels[i];
        std::int32_t& countdown = focusCountdowns[i];
        if (!*panel.open) {
            countdown = -1;
            continue;
        }
        if (countdown < 0) {
            countdown = 3;
            // Docked, a window opened behind another tab is brought to the
            // front of its dock first.
            editor::PanelWindows windows(editor);
            if (windows.docked())
                windows.focus(panel.name);
        }
        const bool focusing = countdown > 0;
        if (focusing) {
            ImGui::SetNextWindowFocus();
            --countdown;
        }
        if (i == 4)
            minimapFocusing = focusing;
        panel.draw();
        if (i == 3 && questPicturesWindowOpen && mapInfoWindowOpen)
            questPicturesWindow();
    }
    flushFieldNote();
}

bool MarkerTools::toolInput(MapEditor&, std::array<float, 2> world, bool hovered, bool rightClick) {
    const MapEditor::Tool tool = editor.tool;
    if (tool != MapEditor::Tool::Waypoint && tool != MapEditor::Tool::Polygon)
        return false;
    const bool locked =
        tool == MapEditor::Tool::Waypoint ? editor.settings.locks.waypoints : editor.settings.locks.polygons;
    if (locked) {
        if (hovered && ImGui::GetCurrentContext() && ImGui::IsMouseClicked(0))
            editor.setStatus("That layer is locked (Layers panel)");
        return true;
    }
    mapInput(world[0], world[1], hovered, rightClick);
    return true;
}

void MarkerTools::mapInput(float x, float y, bool hovered, bool rightClick) {
    if (!ImGui::GetCurrentContext())
        return;
    if (editor.tool == MapEditor::Tool::Waypoint)
        waypointInput(x, y, hovered, rightClick);
    else if (editor.tool == MapEditor::Tool::Polygon)
        polygonInput(x, y, hovered, rightClick);
}

std::array<float, 2> MarkerTools::mouseScreen() const {
    const ImVec2 p = ImGui::GetIO().MousePos;
    return {p.x, p.y};
}

void MarkerTools::sameLineIfFits(const char* label) {
    editor::sameLineIfFits(editor::buttonWidth(label));
}

void MarkerTools::hoverHint(const char* text, ImGuiHoveredFlags flags) {
    if (text && *text && ImGui::IsItemHovered(flags))
        ImGui::SetTooltip("%s", text);
}

void MarkerTools::toolOptions(MapEditor&) {
    if (editor.tool == MapEditor::Tool::Waypoint)
        waypointOptions();
    else if (editor.tool == MapEditor::Tool::Polygon)
        polygonOptions();
}

void MarkerTools::waypointOptions() {
    ImGui::SeparatorText("Waypoint");
    if (ImGui::RadioButton("Place / select", waypointMode == 0))
        waypointMode = 0;
    hoverHint(
        "Click on empty map places a waypoint (enabled, the lowest free number); click one selects it, drag "
        "moves the selection. Shift+click adds or removes one, Ctrl+click removes.");
    ImGui::SameLine();
    if (ImGui::RadioButton("Connect", waypointMode == 1))
        waypointMode = 1;
    hoverHint(
        "Click a waypoint: the selected one links to it and it becomes the selected one, so clicks chain. "
        "Shift+click removes the link from the selected one to the one clicked.");
    ImGui::Checkbox("Both ways", &bothWays);
    hoverHint("Links (and unlinks) go both ways: each waypoint links to the other.");
    ImGui::Checkbox("Place linked", &placeLinked);
    hoverHint("Each waypoint placed is linked from the selected one (a path laid out click by click).");
    ImGui::Checkbox("Right click deletes", &rightClickDeletes);
    hoverHint("A right click on a waypoint deletes it (else the right click opens the map's menu).");
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("New links' classes");
    ImGui::SameLine();
    std::uint8_t classes = newLinkClasses;
    if (routeClassesButton("newlinks", newLinkClasses, classes))
        newLinkClasses = classes;
    ImGui::SameLine();
    if (ImGui::SmallButton("Default"))
        newLinkClasses = 0x80;
    hoverHint("0x80: the class roaming monsters and Blink use (every stock link has it).");
    ImGui::Spacing();
    ImGui::TextWrapped("Snap: the toolbar's. Delete removes the selected waypoints (and the links to them).");
    if (const auto start = linkStart())
        ImGui::TextDisabled("Links start from waypoint %u.", *start);
    ImGui::Spacing();
    if (ImGui::Button("Waypoints..."))
        waypointsWindowOpen = true;
    sameLineIfFits("Enable All");
    if (ImGui::Button("Enable All"))
        editor.registry.run("waypoint.enableAll");
    hoverHint("Turns every waypoint on.");
}

void MarkerTools::polygonOptions() {
    ImGui::SeparatorText("Polygon");
    if (ImGui::RadioButton("Edit", polygonDrawing == 0))
        polygonDrawing = 0;
    hoverHint(
        "Click inside a polygon selects it (the first in the list where they overlap, as the game picks); drag "
        "a corner to move it, drag inside the selected polygon to move it whole; Shift+click an edge adds a "
        "corner; right click or Delete removes the corner picked.");
    ImGui::SameLine();
    if (ImGui::RadioButton("Draw new", polygonDrawing != 0) && polygonDrawing == 0)
        startPolygon();
    hoverHint(
        "Click the corners; Enter, a double click or a click on the first corner closes it (3 or more). It goes "
        "at the END of the list.");
    ImGui::Checkbox("Snap to other polygons' corners", &snapToCorners);
    hoverHint(
        "A corner dragged or drawn near another polygon's corner lands on it (so neighbours share edges with no "
        "gap). Else the toolbar's grid snap.");
    if (snapToCorners) {
        const float scale = editor.imgui ? editor.imgui->uiScale() * editor.imgui->displayScale() : 1.0f;
        ImGui::SetNextItemWidth(120 * scale);
        ImGui::SliderFloat("Snap radius (pixels)", &snapRadius, 4, 40, "%.0f");
    }
    ImGui::Checkbox("Right click deletes a corner", &rightClickDeletesCorner);
    ImGui::Checkbox("Ambient preview", &ambientPreview);
    hoverHint("Each polygon filled with its ambient light: dark ones more opaque.");
    ImGui::Spacing();
    if (polygonDrawing != 0) {
        ImGui::Text("%zu corners drawn", drawnCorners.size());
        ImGui::BeginDisabled(drawnCorners.size() < 3);
        if (ImGui::Button("Close Polygon"))
            finishPolygon();
        ImGui::EndDisabled();
        sameLineIfFits("Cancel");
        if (ImGui::Button("Cancel"))
            cancelPolygon();
    } else if (const auto active = activePolygon()) {
        const qor::mapedit::MapDocument& doc = editor.document;
        if (const auto index = doc.polygonIndex(*active)) {
            const auto& p = doc.polygons.polygons[*index];
            ImGui::Text("%s: %zu corners, position %zu of %zu", qor::mapedit::fromCp1252(p.name).c_str(),
                        p.corners.size(), *index + 1, doc.polygons.polygons.size());
            if (pickedCorner.picked)
                ImGui::TextDisabled("Corner %zu picked (Delete removes it).",
                                    static_cast<std::size_t>(pickedCorner.index + 1));
        }
    }
    if (ImGui::Button("Polygons..."))
        polygonsWindowOpen = true;
}

} // namespace qorsdl
