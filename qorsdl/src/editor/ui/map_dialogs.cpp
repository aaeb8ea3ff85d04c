// Open Map over the maps folder's list and Save As with a checked name.

#include "mapedit/document/map_names.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/dialog_result.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include "qor/things/thing_db.h"

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace qorsdl::editor {

namespace {

void disabledLine(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
}

void wrappedAt(float width, const ImVec4* colour, const std::string& text) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    if (colour)
        ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    ImGui::TextWrapped("%s", text.c_str());
    if (colour)
        ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

} // namespace

void EditorWindow::openMapDialog() {
    MapEditor& e = editor_;
    if (e.openMapDialog && noModalOpen()) {
        e.openMapDialog = false;
        e.scanMaps();
        mapSearch_.fill('\0');
        mapRow_ = -1;
        ImGui::OpenPopup("Open Map");
    }
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(460 * s, 520 * s), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Open Map"))
        return;
    disabledLine(e.context.mapsFolder.string());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::IsWindowAppearing() || std::exchange(mapSearchRefocus_, false))
        ImGui::SetKeyboardFocusHere();
    const bool enter = ImGui::InputTextWithHint("##search", "Search maps", mapSearch_.data(), mapSearch_.size(),
                                                ImGuiInputTextFlags_EnterReturnsTrue);
    const float buttons = ImGui::GetFrameHeightWithSpacing() * 1.4f;
    std::optional<std::filesystem::path> chosen;
    bool selectedShown = false;
    std::size_t shownCount = 0;
    const std::filesystem::path* onlyShown = nullptr;
    if (ImGui::BeginChild("##maps", ImVec2(-1, -buttons), ImGuiChildFlags_Borders)) {
        if (e.mapList.empty())
            disabledLine("No maps in this folder.");
        const std::string search = toLower(mapSearch_.data());
        for (std::size_t i = 0; i < e.mapList.size(); ++i) {
            const MapListEntry& entry = e.mapList[i];
            if (!search.empty() && toLower(entry.name).find(search) == std::string::npos)
                continue;
            const bool selected = static_cast<int>(i) == mapRow_;
            selectedShown = selectedShown || selected;
            if (++shownCount == 1)
                onlyShown = &entry.path;
            ImGui::PushID(static_cast<int>(i));
            // Folder names are shown as spelled, "##" and "%" included.
            const std::string text = entry.name + (entry.stock ? "   (stock: saved under a new name)" : "");
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##map", selected,
                                  ImGuiSelectableFlags_AllowDoubleClick | ImGuiSelectableFlags_AllowOverlap,
                                  ImVec2(0, ImGui::GetTextLineHeight()))) {
                mapRow_ = static_cast<int>(i);
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    chosen = entry.path;
            }
            ImGui::SetCursorScreenPos(at);
            ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    const bool canOpen = selectedShown && mapRow_ >= 0 && static_cast<std::size_t>(mapRow_) < e.mapList.size();
    // Enter in the search box opens the map the list is down to, or the
    // one picked among those shown.
    if (enter && !chosen) {
        if (canOpen)
            chosen = e.mapList[static_cast<std::size_t>(mapRow_)].path;
        else if (shownCount == 1)
            chosen = *onlyShown;
        else
            mapSearchRefocus_ = true;
    }
    ImGui::BeginDisabled(!canOpen);
    if (ImGui::Button("Open", ImVec2(100 * s, 0)) && canOpen)
        chosen = e.mapList[static_cast<std::size_t>(mapRow_)].path;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Browse...")) {
        static const SDL_DialogFileFilter filters[] = {{"Qor maps", "map;qxz"}, {"All files", "*"}};
        const std::string start = e.context.mapsFolder.string();
        SDL_ShowOpenFileDialog(storeDialogResult, dialogUserData(e.browseResult), e.context.window, filters, 2,
                               start.empty() ? nullptr : start.c_str(), false);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        ImGui::CloseCurrentPopup();
    if (chosen) {
        ImGui::CloseCurrentPopup();
        e.openMap(*chosen);
    }
    ImGui::EndPopup();
}

void EditorWindow::saveAsDialog() {
    MapEditor& e = editor_;
    if (e.saveAsOpen && noModalOpen()) {
        e.saveAsOpen = false;
        ImGui::OpenPopup("Save As");
    }
    centreNextModal();
    if (!ImGui::BeginPopupModal("Save As", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const float s = scale();
    const float wrap = 30 * ImGui::GetFontSize();
    disabledLine("Into " + e.context.mapsFolder.string());
    const std::string ownName = !e.mapName.empty() ? e.mapName : e.document.name;
    if (e.document.stock) {
        wrappedAt(wrap, nullptr,
                  e.document.name +
                      " is a stock map: its edits are saved under a new name, so nobody's own copy is overwritten.");
    } else if (!ownName.empty()) {
        if (const auto why = qor::mapedit::checkMapName(ownName))
            wrappedAt(wrap, nullptr, "\"" + ownName + "\" can't be saved under its own name: " + *why + ".");
    }
    if (ImGui::IsWindowAppearing() || std::exchange(mapSearchRefocus_, false))
        ImGui::SetKeyboardFocusHere();
    const bool enter =
        ImGui::InputText("Map name", e.saveAsName.data(), e.saveAsName.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    const std::string name(e.saveAsName.data());
    const auto problem = qor::mapedit::checkMapName(name);
    if (problem) {
        const ImVec4 red = e.themeColour(paletteError);
        wrappedAt(wrap, &red, *problem);
    } else {
        if (e.replacesAnotherMap(name)) {
            ImGui::PushStyleColor(ImGuiCol_Text, e.themeColour(paletteWarning));
            ImGui::TextUnformatted("A map with this name is there: saving replaces it (you are asked first).");
            ImGui::PopStyleColor();
        } else {
            const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
            disabledLine("Writes " + name + separator + name + ".map, .qxz and .qxe");
        }
    }
    ImGui::BeginDisabled(problem.has_value());
    const bool pressed = ImGui::Button("Save", ImVec2(100 * s, 0));
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100 * s, 0)) || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        // What waited for this save does not happen without it.
        e.afterSave = nullptr;
        ImGui::CloseCurrentPopup();
    } else if ((pressed || enter) && !problem) {
        ImGui::CloseCurrentPopup();
        e.saveAsAfterAsking(name);
    }
    ImGui::EndPopup();
}

} // namespace qorsdl::editor

namespace qorsdl::editor {

namespace {

std::string areaLabel(std::int32_t cells) {
    return cells <= 0 ? "No floor" : std::to_string(cells) + " x " + std::to_string(cells) + " cells";
}

} // namespace

void EditorWindow::newMapDialog() {
    MapEditor& e = editor_;
    if (e.newMapRequested && noModalOpen()) {
        e.newMapRequested = false;
        ImGui::OpenPopup("New Map");
    }
    centreNextModal();
    if (!ImGui::BeginPopupModal("New Map", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const float s = scale();
    auto& o = e.newMapOptions;
    ImGui::InputText("Title", newMapTitle_.data(), newMapTitle_.size());

    if (ImGui::BeginCombo("Floored area", areaLabel(o.flooredSize).c_str())) {
        for (const std::int32_t cells : {0, 16, 32, 48, 64, 96, 128, 192, 254})
            if (ImGui::Selectable(areaLabel(cells).c_str(), o.flooredSize == cells))
                o.flooredSize = cells;
        ImGui::EndCombo();
    }
    hoverTooltip("A square of floor in the middle of the map (the whole map is 256 x 256 wall cells).");

    const auto* floors = e.context.things ? &e.context.things->floors : nullptr;
    const std::string preview = floors && o.baseFloor < floors->size() ? (*floors)[o.baseFloor].name : "?";
    if (ImGui::BeginCombo("Base floor", preview.c_str(), ImGuiComboFlags_HeightLarge)) {
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint("##ff", "search", floorSearch_.data(), floorSearch_.size());
        const std::string search = toLower(floorSearch_.data());
        for (std::size_t i = 0; floors && i < floors->size() && i < 256; ++i) {
            const std::string& name = (*floors)[i].name;
            if (!search.empty() && toLower(name).find(search) == std::string::npos)
                continue;
            ImGui::PushID(static_cast<int>(i));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##floor", o.baseFloor == i, ImGuiSelectableFlags_AllowOverlap,
                                  ImVec2(0, ImGui::GetTextLineHeight())))
                o.baseFloor = static_cast<std::uint8_t>(i);
            ImGui::SetCursorScreenPos(at);
            ImGui::TextUnformatted(name.c_str(), name.c_str() + name.size());
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    ImGui::SeparatorText("Game types");
    static const std::pair<std::uint32_t, const char*> types[] = {{0x1, "Solo"},
                                                                  {0x2, "Quest"},
                                                                  {0x4, "Arena"},
                                                                  {0x8, "Capture the Flag"},
                                                                  {0x10, "King of the Realm"},
                                                                  {0x20, "Elimination"},
                                                                  {0x40, "Flag Ball"},
                                                                  {0x80000000u, "Chat"}};
    for (const auto& [bit, label] : types) {
        bool on = (o.gameTypes & bit) != 0;
        if (ImGui::Checkbox(label, &on))
            o.gameTypes = on ? (o.gameTypes | bit) : (o.gameTypes & ~bit);
    }
    ImGui::Checkbox("Player start in the middle", &o.startInMiddle);
    hoverTooltip("A multiplayer map needs at least one PlayerStart.");
    ImGui::Separator();
    if (ImGui::Button("Create", ImVec2(110 * s, 0))) {
        o.title = newMapTitle_.data();
        ImGui::CloseCurrentPopup();
        e.newMap(o);
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(110 * s, 0)) || ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace qorsdl::editor
