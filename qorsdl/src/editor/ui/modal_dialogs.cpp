// The editor's questions: the start screen, Unsaved Changes, End the
// Session?, the Problem box and About, drawn in a fixed order every frame;
// and the Editor Settings window.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/ui/editor_window.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace qorsdl::editor {

namespace {

void disabledWords(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

} // namespace

void centreNextModal() {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

bool EditorWindow::noModalOpen() {
    return !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void EditorWindow::modalDialogs() {
    startScreen();
    newMapDialog();
    openMapDialog();
    saveAsDialog();
    unsavedChangesDialog();
    endSessionDialog();
    problemDialog();
    aboutDialog();
}

void EditorWindow::startScreen() {
    MapEditor& e = editor_;
    if (e.startScreenRequested && noModalOpen()) {
        e.startScreenRequested = false;
        ImGui::OpenPopup("Map Editor##start");
    }
    ImGui::SetNextWindowSize(ImVec2(440 * scale(), 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Map Editor##start", nullptr, ImGuiWindowFlags_NoResize))
        return;
    if (ImGui::Button("New Map...", ImVec2(-1, 0))) {
        ImGui::CloseCurrentPopup();
        e.newMapRequested = true;
    }
    // The Open Map request rescans the maps folder as the dialog opens.
    if (ImGui::Button("Open Map...", ImVec2(-1, 0))) {
        ImGui::CloseCurrentPopup();
        e.openMapDialog = true;
    }
    std::optional<std::string> chosen;
    if (!e.settings.recent.empty()) {
        ImGui::SeparatorText("Recent");
        for (std::size_t i = 0; i < e.settings.recent.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const std::string& path = e.settings.recent[i];
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##recent", false, ImGuiSelectableFlags_AllowOverlap,
                                  ImVec2(0, ImGui::GetTextLineHeight())))
                chosen = path;
            ImGui::SetCursorScreenPos(at);
            ImGui::TextUnformatted(path.c_str(), path.c_str() + path.size());
            ImGui::PopID();
        }
    }
    ImGui::Separator();
    if (ImGui::Button("Start with a blank map"))
        ImGui::CloseCurrentPopup();
    if (chosen) {
        ImGui::CloseCurrentPopup();
        e.openMap(*chosen);
    }
    ImGui::EndPopup();
}

void EditorWindow::unsavedChangesDialog() {
    MapEditor& e = editor_;
    if (e.unsavedDialogRequested && noModalOpen()) {
        e.unsavedDialogRequested = false;
        ImGui::OpenPopup("Unsaved Changes");
    }
    centreNextModal();
    if (!ImGui::BeginPopupModal("Unsaved Changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const float s = scale();
    ImGui::Text("Save the changes to %s first?", e.mapName.empty() ? "this map" : e.mapName.c_str());
    auto takeAction = [&e] {
        std::function<void()> action = std::move(e.pendingAction);
        e.pendingAction = nullptr;
        e.pendingKind = MapEditor::Pending::None;
        return action;
    };
    if (ImGui::Button("Save", ImVec2(110 * s, 0))) {
        ImGui::CloseCurrentPopup();
        e.saveThen(takeAction());
    }
    ImGui::SameLine();
    if (ImGui::Button("Don't Save", ImVec2(110 * s, 0))) {
        ImGui::CloseCurrentPopup();
        if (std::function<void()> action = takeAction())
            action();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(110 * s, 0)) || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        ImGui::CloseCurrentPopup();
        takeAction();
    }
    ImGui::EndPopup();
}

void EditorWindow::endSessionDialog() {
    MapEditor& e = editor_;
    if (e.endSessionRequested && noModalOpen()) {
        e.endSessionRequested = false;
        e.endSessionShowing = true;
        ImGui::OpenPopup("End the Session?");
    }
    centreNextModal();
    if (!ImGui::BeginPopupModal("End the Session?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        e.endSessionShowing = false;
        return;
    }
    const float s = scale();
    const bool quitting = e.endSessionForQuit;
    const bool only = !quitting && e.endSessionOnly;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 28 * ImGui::GetFontSize());
    ImGui::TextWrapped("%s", quitting ? "Quitting ends your map editor session for everyone in it."
                             : only   ? "Ending the session ends it for everyone in it. You stay in the editor on "
                                        "its map, as your own map again."
                                      : "Closing the editor ends your map editor session for everyone in it.");
    ImGui::TextWrapped("%s",
                       "Members in the map editor keep their editors, each with the map as an unsaved copy "
                       "(Save As keeps it). Players in the game see it end: a game joined from the menus "
                       "goes back to them, one started only to join (--connect) closes.");
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", only ? "What wasn't published stays in your editor as unsaved changes (Save keeps them)."
                                  : "Publish first to keep the working copy's changes in the session's map.");
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::Separator();
    const std::int32_t answer = e.endSessionAnswer;
    e.endSessionAnswer = 0;
    if (ImGui::Button(quitting ? "End and Quit" : "End Session", ImVec2(130 * s, 0)) || answer == 1) {
        ImGui::CloseCurrentPopup();
        e.endSessionShowing = false;
        SDL_Log("map editor: End the Session? End %s", quitting ? "and Quit" : "Session");
        if (quitting)
            e.quitConfirmed = true;
        else if (only)
            e.sessionEndConfirmed = true;
        else
            e.closeRequested = true;
    } else {
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(130 * s, 0)) || ImGui::IsKeyPressed(ImGuiKey_Escape, false) || answer == 2) {
            ImGui::CloseCurrentPopup();
            e.endSessionShowing = false;
            SDL_Log("map editor: End the Session? Cancel");
        }
    }
    ImGui::EndPopup();
}

void EditorWindow::problemDialog() {
    MapEditor& e = editor_;
    if (!e.problemText.empty() && !ImGui::IsPopupOpen("Problem##err"))
        ImGui::OpenPopup("Problem##err");
    centreNextModal();
    if (!ImGui::BeginPopupModal("Problem##err", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const float s = scale();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520 * s);
    ImGui::TextWrapped("%s", e.problemText.c_str());
    ImGui::PopTextWrapPos();
    if (ImGui::Button("OK", ImVec2(100 * s, 0)) || ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
        ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)) {
        e.problemText.clear();
        ImGui::CloseCurrentPopup();
    } else if (e.problemText.empty()) {
        // Emptied elsewhere: nothing is left to show.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void EditorWindow::aboutDialog() {
    MapEditor& e = editor_;
    if (e.aboutRequested && noModalOpen()) {
        e.aboutRequested = false;
        ImGui::OpenPopup("About the Map Editor");
    }
    centreNextModal();
    if (!ImGui::BeginPopupModal("About the Map Editor", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("QoR Core Map Editor");
    disabledWords("Maps are written as the game reads them; stock maps are saved under new names.");
    disabledWords("Panels: Dear ImGui " IMGUI_VERSION ", MIT.");
    if (ImGui::Button("Close"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void EditorWindow::modsFolderSetting() {
    auto& chosen = editor_.settings.modsFolder;
    const float s = scale();
    ImGui::SeparatorText("Mods");
    ImGui::SetNextItemWidth(300 * s);
    ImGui::InputTextWithHint("Mods folder", "mods beside the program", modsFolder_.data(), modsFolder_.size());
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        std::string typed = modsFolder_.data();
        while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t'))
            typed.pop_back();
        // A folder relative to wherever the program was started from would
        // move with it: only a whole path is taken.
        if (!typed.empty() && !std::filesystem::path(typed).is_absolute()) {
            modsFolderRefusal_ =
                "Not taken: \"" + typed + "\" isn't a whole path (one from the root, as /home/me/mods).";
        } else {
            modsFolderRefusal_.clear();
            chosen = typed;
            editor_.saveSettings();
        }
    }
    if (!ImGui::IsItemActive() && modsFolderRefusal_.empty()) {
        const std::size_t n = std::min(chosen.size(), modsFolder_.size() - 1);
        std::copy_n(chosen.data(), n, modsFolder_.data());
        modsFolder_[n] = '\0';
    }
    hoverTooltip(
        "Where the game and the editor find mods and content packs, and where New Mod writes. Taken at the "
        "next start; --mods-dir FOLDER on the command line wins over it.");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420 * s);
    if (!modsFolderRefusal_.empty())
        ImGui::TextColored(editor_.themeColour(paletteWarning), "%s", modsFolderRefusal_.c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const char* base = SDL_GetBasePath();
    const std::string beside = (std::filesystem::path(base ? base : "") / "mods").string();
    const std::string note = "From the next start, unless --mods-dir names one. Empty: " + beside + ".";
    ImGui::TextWrapped("%s", note.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

void EditorWindow::settingsWindow() {
    MapEditor& e = editor_;
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(420 * s, 0), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Editor Settings", &e.settingsRequested, ImGuiWindowFlags_AlwaysAutoResize)) {
        auto& st = e.settings;
        ImGui::SliderFloat("Interface scale", &st.uiScale, 0.75f, 2.0f, "%.2f");
        // Applied as the slider is let go, not while it moves.
        if (ImGui::IsItemDeactivatedAfterEdit())
            e.themeChanged = true;
        hoverTooltip("On top of the display's own scale.");
        if (themeCombo("Theme##settings", 0))
            e.themeChanged = true;
        hoverTooltip(
            "Light, Medium (QoR Core's stone greys and gold) or Dark (near-black with blue accents). Also at "
            "the menu bar's right end.");
        if (ImGui::SliderInt("Autosave (minutes)", &st.autosaveMinutes, 0, 30, "%d"))
            e.settingsChanged = true;
        hoverTooltip("A recovery copy in your settings folder (File > Open Autosave); 0 turns it off.");
        const bool floating = floatingPanelsSupported();
        ImGui::BeginDisabled(!floating);
        if (ImGui::Checkbox("Allow floating panels", &st.floatingPanels))
            e.floatingChanged = true;
        ImGui::EndDisabled();
        if (floating) {
            hoverTooltip(
                "Drag a panel's tab or title bar out of the window and it becomes a window of its own, for "
                "another monitor. Floating panels keep their places with the layout. The Map panel stays in "
                "the main window. Off: panels stay inside it.");
        } else {
            ImGui::SameLine();
            disabledWords("(not on this system: e.g. Wayland can't place our windows)");
        }
        modsFolderSetting();
        ImGui::SeparatorText("Scripting");
        if (ImGui::Checkbox("Allow QoR Core-only script features (object variables)", &st.allowQorCoreFeatures))
            e.saveSettings();
        hoverTooltip(
            "Lets scripts declare and use object variables (int object.hp;). Maps that use them crash the "
            "original game and need a QoR Core server. Off: the compiler refuses them, and a map whose "
            "script already has them is shown read-only.");
        disabledWords("Maps that use them crash the original game and need a QoR Core server.");
        const std::string where = "Settings: " + e.settingsPath.string();
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(where.c_str(), where.c_str() + where.size());
        ImGui::PopStyleColor();
        if (ImGui::Button("Close")) {
            e.settingsRequested = false;
            e.saveSettings();
        }
    }
    ImGui::End();
}

} // namespace qorsdl::editor
