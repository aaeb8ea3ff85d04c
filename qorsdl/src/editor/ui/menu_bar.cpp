// The menu bar: every command's entry in its menu, the recent maps, the
// saved layouts and the theme choice at the right end.

#include "qorsdl/src/editor/ui/menu_bar.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/play_view.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include "qor/core/files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>

namespace qorsdl::editor {

std::vector<std::string> savedLayoutNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".ini")
            names.push_back(it->path().stem().string());
    if (error)
        return {};
    std::sort(names.begin(), names.end());
    return names;
}

std::string layoutNameProblem(std::string_view name) {
    if (name.empty())
        return "Type a name first.";
    if (!qor::isPlainFileName(name))
        return "A layout's name is a plain file name: no slashes, colons or control characters, not \".\" or \"..\".";
    return {};
}

std::string saveLayoutFile(const std::filesystem::path& folder, const std::string& name, std::string_view text) {
    if (const std::string problem = layoutNameProblem(name); !problem.empty())
        return "Layout " + name + " not saved: " + problem;
    try {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        qor::writeFile(folder / (name + ".ini"), text.data(), text.size());
    } catch (const std::exception& e) {
        return "Layout " + name + " not saved: " + e.what();
    }
    return "Layout saved as " + name;
}

std::optional<float> themeChoiceX(float windowWidth, float framePaddingX, float comboWidth, float itemSpacingX,
                                  float labelWidth, float cursorX) {
    const float x = windowWidth - 2 * framePaddingX - comboWidth - itemSpacingX - labelWidth;
    if (x > cursorX + 2 * itemSpacingX)
        return x;
    return std::nullopt;
}

namespace {

using Entries = std::initializer_list<const char*>;

// Entries in order; nullptr is a separator.
void commandItems(MapEditor& e, Entries ids) {
    for (const char* id : ids) {
        if (id)
            e.commandMenuItem(id);
        else
            ImGui::Separator();
    }
}

void commandSubmenu(MapEditor& e, const char* title, Entries ids) {
    if (ImGui::BeginMenu(title)) {
        commandItems(e, ids);
        ImGui::EndMenu();
    }
}

} // namespace

bool plainMenuItem(const std::string& text, bool enabled) {
    // The text is drawn, never parsed as a label: "##" in a file name would
    // hide the rest of it, and the caller's PushID keeps equal texts apart.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
    ImGui::BeginDisabled(!enabled);
    const bool chosen = ImGui::Selectable("##item", false, ImGuiSelectableFlags_None, ImVec2(size.x, 0));
    ImGui::GetWindowDrawList()->AddText(pos, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
    ImGui::EndDisabled();
    return chosen;
}

float EditorWindow::scale() const {
    return editor_.imgui ? editor_.imgui->uiScale() * editor_.imgui->displayScale() : 1.0f;
}

void EditorWindow::recentMenu() {
    MapEditor& e = editor_;
    if (!ImGui::BeginMenu("Open Recent", !e.settings.recent.empty()))
        return;
    std::optional<std::string> chosen;
    for (std::size_t i = 0; i < e.settings.recent.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (plainMenuItem(e.settings.recent[i]))
            chosen = e.settings.recent[i];
        ImGui::PopID();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Clear Recent")) {
        e.settings.recent.clear();
        e.saveSettings();
    }
    ImGui::EndMenu();
    if (chosen)
        e.guarded(MapEditor::Pending::OpenRecent, [&e, path = *chosen] { e.openMap(path); });
}

void EditorWindow::layoutsMenu() {
    MapEditor& e = editor_;
    if (!ImGui::BeginMenu("Layouts"))
        return;
    const std::filesystem::path folder = e.context.userFolder / "layouts";
    const std::vector<std::string> names = savedLayoutNames(folder);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (plainMenuItem(names[i]))
            e.pendingLayout = names[i];
        ImGui::PopID();
    }
    if (names.empty())
        ImGui::TextDisabled("No saved layouts");
    ImGui::Separator();
    ImGui::SetNextItemWidth(140 * scale());
    ImGui::InputTextWithHint("##layoutname", "name", layoutName_.data(), layoutName_.size());
    ImGui::SameLine();
    const std::string name(layoutName_.data(), strnlen(layoutName_.data(), layoutName_.size()));
    const std::string problem = name.empty() ? std::string{} : layoutNameProblem(name);
    const bool canSave = !name.empty() && problem.empty() && e.writesUserFiles();
    ImGui::BeginDisabled(!canSave);
    if (ImGui::Button("Save Layout")) {
        std::size_t size = 0;
        const char* text = ImGui::SaveIniSettingsToMemory(&size);
        e.setStatus(saveLayoutFile(folder, name, std::string_view(text, size)));
    }
    ImGui::EndDisabled();
    if (!problem.empty())
        hoverTooltip(problem.c_str(), ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::EndMenu();
}

bool EditorWindow::themeCombo(const char* label, float width) {
    MapEditor& e = editor_;
    if (width > 0)
        ImGui::SetNextItemWidth(width);
    if (e.themeMenuRequested && std::strcmp(label, "##theme") == 0) {
        e.themeMenuRequested = false;
        const ImGuiID combo = ImGui::GetID(label);
        ImGui::OpenPopup(ImHashStr("##ComboPopup", 0, combo));
    }
    bool changed = false;
    if (ImGui::BeginCombo(label, themeLabel(e.settings.theme))) {
        for (const int theme : {2, 1, 0}) {
            const bool current = theme == e.settings.theme;
            if (ImGui::Selectable(themeLabel(theme), current) && !current) {
                e.setTheme(theme);
                changed = true;
            }
            if (current)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return changed;
}

void EditorWindow::themeChoice() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float w =
        std::max(90 * scale(), ImGui::CalcTextSize("Medium").x + ImGui::GetFrameHeight() + 2 * style.FramePadding.x);
    if (const auto x = themeChoiceX(ImGui::GetWindowWidth(), style.FramePadding.x, w, style.ItemSpacing.x,
                                    ImGui::CalcTextSize("Theme").x, ImGui::GetCursorPosX()))
        ImGui::SetCursorPosX(*x);
    ImGui::TextDisabled("Theme");
    ImGui::SameLine();
    themeCombo("##theme", w);
    hoverTooltip(
        "The editor's colours: Light, Medium (QoR Core's stone greys and gold) or Dark (near-black with "
        "blue accents).");
}

namespace {

// A menu's popup, or the list of an open combo box (in the main window or
// a floating panel's).
bool closesOnEscape(const ImGuiWindow* window) {
    if (!window)
        return false;
    if (window->Flags & ImGuiWindowFlags_ChildMenu)
        return true;
    return (window->Flags & ImGuiWindowFlags_Popup) && !(window->Flags & ImGuiWindowFlags_Modal) &&
           std::string_view(window->Name).starts_with("##Combo_");
}

} // namespace

void closeMenusOnEscape() {
    // Without keyboard navigation Dear ImGui leaves Escape to the program:
    // it closes the open menu and its submenus, or an open combo box's
    // list, never a dialog or the window under them.
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.empty() || !ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        return;
    int level = g.OpenPopupStack.Size;
    while (level > 0 && closesOnEscape(g.OpenPopupStack[level - 1].Window))
        --level;
    if (level < g.OpenPopupStack.Size)
        ImGui::ClosePopupToLevel(level, true);
}

void EditorWindow::mainMenu() {
    MapEditor& e = editor_;
    if (!ImGui::BeginMenuBar())
        return;
    if (ImGui::BeginMenu("File")) {
        commandItems(e, {"file.new", "file.open"});
        recentMenu();
        commandItems(e, {"file.recover", nullptr, "file.save", "file.saveAs", nullptr, "file.validate", nullptr});
        if (e.context.openSessionSetup) {
            if (ImGui::MenuItem("Host a Session...", nullptr, false, !e.inSession()))
                e.context.openSessionSetup();
            ImGui::Separator();
        }
        commandItems(e, {"file.close"});
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        commandItems(e, {"edit.undo", "edit.redo", nullptr, "edit.cut", "edit.copy", "edit.paste", "edit.duplicate",
                         "edit.delete", nullptr, "edit.areaCopy"});
        commandSubmenu(e, "Copy as Text", {"edit.copyCoords", "edit.copyExtents", "edit.copyWaypoints"});
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Select")) {
        commandItems(e, {"select.all", "select.none", "select.invert", "select.sameType", nullptr, "select.shapeBox",
                         "select.shape45", "select.shapeLasso", nullptr, "select.filterObjects", "select.filterWalls",
                         "select.filterTiles", "select.filterWaypoints"});
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        commandItems(e, {"view.frame", "view.zoomIn", "view.zoomOut", "view.zoomReset", nullptr, "view.grid",
                         "view.floor", "view.edges", "view.walls", "view.objects", "view.waypoints", "view.polygons",
                         "view.extents", "view.facing", "view.markDisabled", "view.specialWalls", "view.lighting",
                         "view.seeThroughWalls", "view.schematic"});
        commandSubmenu(e, "Labels", {"view.labelTypes", "view.labelScriptNames", "view.labelExtents"});
        commandSubmenu(e, "Pending Changes",
                       {"view.pendingShaded", "view.pendingFinal", "view.pendingHidden", "view.pendingPublished"});
        commandItems(e, {nullptr, "view.palette"});
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Tools")) {
        commandItems(e, {"tool.select",       "tool.wall",          "tool.floor",
                         "tool.edge",         "tool.object",        "tool.waypoint",
                         "tool.polygon",      "tool.toggle",        nullptr,
                         "tool.eyedropper",   "brush.bigger",       "brush.smaller",
                         "edges.recompute",   "window.edgeRules",   nullptr,
                         "object.rotateLeft", "object.rotateRight", "object.scatter",
                         "object.random",     "prefab.save",        nullptr,
                         "object.changeType", "object.resetData",   "extents.reorder",
                         "waypoint.enableAll"});
        ImGui::EndMenu();
    }
    for (auto* slot : {&e.modPanel, &e.scriptPanel})
        if (*slot)
            (*slot)->menus(e);
    if (PlayView* play = e.play(); play && ImGui::BeginMenu("Play")) {
        play->menu();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Window")) {
        commandItems(
            e, {"window.layers", "window.properties", "window.tool", "window.history", "window.problems",
                "window.browser", "window.objectList", "window.chat", nullptr, "window.mapInfo", "window.waypoints",
                "window.polygons", "window.groups", "window.minimap", "window.strings", nullptr});
        layoutsMenu();
        commandItems(e, {"window.resetLayout", nullptr, "window.settings"});
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Help")) {
        commandItems(e, {"help.palette", "help.keys", nullptr, "help.about"});
        ImGui::EndMenu();
    }
    themeChoice();
    ImGui::EndMenuBar();
    closeMenusOnEscape();
}

} // namespace qorsdl::editor
