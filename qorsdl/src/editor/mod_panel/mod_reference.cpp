// The Mod Reference window: the server toolbox or the UI API as grouped
// entries, searched by name or documentation, a click inserting the entry
// at the open file's cursor.
#include "mapedit/mod_model/reference.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "qor/core/ascii_case.h"
#include "qorsdl/src/editor/core/panel_windows.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace qorsdl {

std::string ModPanel::referenceLabel(const qor::mapedit::ReferenceEntry& entry) {
    if (entry.kind == qor::mapedit::ReferenceEntry::Member)
        return "qor." + entry.name;
    if (entry.kind == qor::mapedit::ReferenceEntry::Hook)
        return "function mode." + entry.detail;
    return entry.name;
}

bool ModPanel::referenceMatches(const qor::mapedit::ReferenceEntry& entry, std::string_view search) {
    if (search.empty())
        return true;
    return qor::containsIgnoringCase(entry.name, search) || qor::containsIgnoringCase(entry.doc, search);
}

bool ModPanel::insertReference(const qor::mapedit::ReferenceEntry& entry) {
    CodeTab* tab = currentTabPtr();
    if (!tab || std::none_of(files.begin(), files.end(),
                             [&](const qor::mapedit::ModFileEntry& f) { return !f.folder && f.name == tab->name; }))
        return false;
    std::string text = referenceLabel(entry);
    if (entry.kind == qor::mapedit::ReferenceEntry::Member && !entry.detail.empty() && entry.detail[0] == '(')
        text += '(';
    tab->editor.insert(text);
    tab->editor.requestFocus();
    tab->dirty = tab->editor.text() != tab->savedText;
    return true;
}

void ModPanel::referenceWindow() {
    editor::PanelWindows windows(editor);
    ImGui::SetNextWindowSize(ImVec2(360 * scale(), 420 * scale()), ImGuiCond_FirstUseEver);
    if (!windows.begin("Mod Reference", &referenceShown)) {
        windows.end();
        return;
    }
    ImGui::RadioButton("Server toolbox", &referenceSide, 0);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip(
            "What a server script (server/...) has: the global qor, require, and the hooks its table "
            "may have.");
    ImGui::SameLine();
    ImGui::RadioButton("UI API", &referenceSide, 1);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("What a UI script (ui/...) has on a QoR Core client.");
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##modrefsearch", "Search", referenceSearch.data(), referenceSearch.size());
    const std::string_view search(referenceSearch.data());
    if (ImGui::BeginChild("##modref")) {
        const std::string* lastHeading = nullptr;
        ImFont* font = editor.imgui ? editor.imgui->fixedFont : nullptr;
        for (const qor::mapedit::ReferenceEntry& entry : qor::mapedit::referenceEntries(referenceSide)) {
            if (!referenceMatches(entry, search))
                continue;
            if (!lastHeading || *lastHeading != entry.heading) {
                ImGui::SeparatorText(entry.heading.c_str());
                lastHeading = &entry.heading;
            }
            const std::string label = referenceLabel(entry);
            const std::string id = label + "##" + entry.name + std::to_string(entry.kind);
            if (font)
                ImGui::PushFont(font, ImGui::GetStyle().FontSizeBase * editor.settings.scriptFontScale);
            const bool clicked = ImGui::Selectable(id.c_str());
            if (font)
                ImGui::PopFont();
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort))
                ImGui::SetTooltip("%s%s\n\n%s\n\n(click: insert it in the open file)", label.c_str(),
                                  entry.kind == qor::mapedit::ReferenceEntry::Hook ? "" : (": " + entry.detail).c_str(),
                                  entry.doc.c_str());
            if (clicked)
                insertReference(entry);
            ImGui::Indent();
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("%s", entry.doc.c_str());
            ImGui::PopStyleColor();
            ImGui::Unindent();
        }
    }
    ImGui::EndChild();
    windows.end();
}

} // namespace qorsdl
