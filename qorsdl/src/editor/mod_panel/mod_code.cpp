// The Mod Code window: one tab per open file in the code editor, the
// analysis line above them, read-only while the session says so, the
// session's lock taken on the first edit and let go with the tab; and the
// keys a mod code editor hands the panel.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "qorsdl/src/editor/core/key_chord_command.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl {

ModPanel::CodeTab* ModPanel::currentTabPtr() {
    if (currentTab < 0 || currentTab >= static_cast<int>(tabs.size()))
        return nullptr;
    return tabs[static_cast<std::size_t>(currentTab)].get();
}

bool ModPanel::closeTab(std::size_t index) {
    if (index >= tabs.size())
        return false;
    CodeTab& tab = *tabs[index];
    if (tab.dirty) {
        editor.setStatus(tab.name + " has unsaved changes: save it (Ctrl+S) first");
        return false;
    }
    if (editor::ModSessionLink* link = session(); link && sessionFileState(tab.name))
        link->lockModFile(tab.name, false, false);
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(index));
    currentTab = -1;
    return true;
}

bool ModPanel::keyChord(int chord) {
    const bool ctrl = (chord & ImGuiMod_Ctrl) != 0;
    const bool shift = (chord & ImGuiMod_Shift) != 0;
    const bool alt = (chord & ImGuiMod_Alt) != 0;
    const auto key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
    if (ctrl && !alt && !shift && key == ImGuiKey_S) {
        save();
        return true;
    }
    if (ctrl && !alt && !shift && key == ImGuiKey_W) {
        // A dirty tab stays, with the same word as its close box gives.
        if (currentTabPtr())
            closeTab(static_cast<std::size_t>(currentTab));
        return true;
    }
    if (!ctrl && !alt && !shift && key == ImGuiKey_F5) {
        editor.registry.run("mod.play");
        return true;
    }
    if (!ctrl && !alt && !shift && key == ImGuiKey_F12)
        return false;
    const qor::mapedit::Command* command = editor::commandOfKeyChord(editor.registry, chord);
    if (!command)
        return false;
    const std::string& m = command->menu;
    if (m == "File" || m == "Window" || m == "Help" || m == "Play" || m == "Mod" || command->id == "view.palette") {
        const std::string id = command->id;
        editor.registry.run(id);
        return true;
    }
    return false;
}

void ModPanel::codeWindow() {
    editor::PanelWindows windows(editor);
    ImGui::SetNextWindowSize(ImVec2(700 * scale(), 500 * scale()), ImGuiCond_FirstUseEver);
    if (focusCodeFrames > 0) {
        --focusCodeFrames;
        if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
            windows.focus("Mod Code");
    }
    if (!windows.begin("Mod Code", &codeShown)) {
        windows.end();
        return;
    }
    const editor::Palette& colours = editor::palette();
    const std::string status = analysisStatus();
    if (analysis.busy() || !analysed)
        ImGui::TextDisabled("%s", status.c_str());
    else
        ImGui::TextColored(colours[problemCount(true) == 0 ? editor::paletteSuccess : editor::paletteError], "%s",
                           status.c_str());
    if (analysed) {
        ImGui::SameLine();
        ImGui::TextDisabled("Luau analysis, %.0f ms", analysisMs);
    }
    if (tabs.empty())
        ImGui::TextDisabled("Double-click a file in Mod Files to open it.");
    std::optional<std::size_t> toClose;
    if (ImGui::BeginTabBar("##modtabs", ImGuiTabBarFlags_Reorderable | ImGuiTabBarFlags_FittingPolicyScroll)) {
        if (tabs.empty())
            selectTab = -1;
        editor::ModSessionLink* link = session();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            CodeTab& tab = *tabs[i];
            ImGuiTabItemFlags flags = tab.dirty ? ImGuiTabItemFlags_UnsavedDocument : 0;
            if (static_cast<int>(i) == selectTab)
                flags |= ImGuiTabItemFlags_SetSelected;
            const std::optional<editor::SessionModFile> state = sessionFileState(tab.name);
            const bool pending = state && state->current != state->published;
            const std::string label = tab.name + (pending ? " (pending)" : "") + "###" + tab.name;
            if (pending)
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            bool keep = true;
            const bool shown = ImGui::BeginTabItem(label.c_str(), &keep, flags);
            if (pending) {
                ImGui::PopStyleColor();
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
                    ImGui::SetTooltip(
                        "Changed in the session since its host last published the mod (the host's "
                        "Publish Mod writes it).");
            }
            if (shown) {
                currentTab = static_cast<int>(i);
                bool viewing = false;
                bool readOnly = false;
                if (sessionMod && link && link->role() < 2) {
                    ImGui::TextColored(colours[editor::paletteHint],
                                       "You view the session's mod: ask the host to edit (Session panel).");
                    viewing = readOnly = true;
                } else if (const std::string holder = fileHolderName(tab.name); !holder.empty()) {
                    ImGui::TextColored(colours[editor::paletteHeldByOther],
                                       "%s is editing this file: read-only till they let it go.", holder.c_str());
                    readOnly = true;
                }
                tab.editor.setReadOnly(readOnly);
                ImFont* font = editor.imgui ? editor.imgui->fixedFont : nullptr;
                if (font)
                    ImGui::PushFont(font, ImGui::GetStyle().FontSizeBase * editor.settings.scriptFontScale);
                tab.editor.render("##modsource");
                if (font)
                    ImGui::PopFont();
                if (tab.editor.takeChanged()) {
                    const std::uint64_t now = editor.now();
                    tab.dirty = tab.editor.text() != tab.savedText;
                    tab.lastEdit = now;
                    analysisDue = now + 600;
                    if (state && !viewing && state->holder != link->ownId())
                        link->lockModFile(tab.name, true, false);
                }
                ImGui::EndTabItem();
            }
            if (!keep)
                toClose = i;
        }
        selectTab = -1;
        ImGui::EndTabBar();
    }
    if (toClose)
        closeTab(*toClose);
    windows.end();
}

} // namespace qorsdl
