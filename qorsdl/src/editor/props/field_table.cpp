// The grouped field table and the name picker every field and list editor
// picks names with, with the two name lists they keep.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"
#include "qorsdl/src/editor/props/step_values.h"

#include "mapedit/placing/type_palette.h"
#include "qor/core/ascii_case.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

namespace qorsdl {

using qor::lowerAscii;

void PropertyPanel::fieldTable(const std::vector<qor::mapedit::SharedField>& fields, const Apply& apply,
                               const qor::mapedit::DocObject& record, std::optional<std::array<float, 2>> position,
                               bool multi, const std::string& idText) {
    ImGui::PushID(idText.c_str());
    std::vector<std::string> groups;
    for (const auto& f : fields)
        if (std::find(groups.begin(), groups.end(), f.field.group) == groups.end())
            groups.push_back(f.field.group);
    for (const std::string& group : groups) {
        if (!section(group, group + idText, ImGuiTreeNodeFlags_DefaultOpen))
            continue;
        std::vector<const qor::mapedit::SharedField*> plain, advanced;
        for (const auto& f : fields) {
            if (f.field.group != group)
                continue;
            if (multi && (f.field.key == "header.position" || f.field.key == "header.extent"))
                continue;
            (f.field.runtime ? advanced : plain).push_back(&f);
        }
        fieldRows(plain, "##t" + group, apply, record, position);
        if (!advanced.empty()) {
            ImGui::Indent();
            const std::string node = "Advanced##" + group;
            const bool open = ImGui::TreeNodeEx(node.c_str(), ImGuiTreeNodeFlags_None);
            props::tooltip(
                "Fields whose meaning is partly known, or running state the game keeps (shown as stored; "
                "edit with care).");
            if (open) {
                fieldRows(advanced, "##a" + group, apply, record, position);
                ImGui::TreePop();
            }
            ImGui::Unindent();
        }
    }
    ImGui::PopID();
}

void PropertyPanel::fieldRows(const std::vector<const qor::mapedit::SharedField*>& fields, const std::string& tableId,
                              const Apply& apply, const qor::mapedit::DocObject& record,
                              std::optional<std::array<float, 2>> position) {
    if (fields.empty())
        return;
    if (!ImGui::BeginTable(tableId.c_str(), 2, ImGuiTableFlags_SizingStretchProp))
        return;
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 118 * scale());
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    for (const qor::mapedit::SharedField* f : fields) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        if (f->mixed)
            props::colouredText(editor.themeColour(editor::paletteWarning), f->field.label);
        else if (f->field.readOnly)
            props::disabledText(f->field.label);
        else
            ImGui::TextUnformatted(f->field.label.c_str());
        props::tooltip(f->field.help + (f->mixed ? "\n(The selected objects differ here.)" : ""));
        ImGui::TableSetColumnIndex(1);
        ImGui::PushID(f->field.key.c_str());
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::BeginDisabled(f->field.readOnly);
        valueField(*f, apply, record.typeName, position);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndTable();
}

bool PropertyPanel::namePicker(const char* label, std::string& value, const std::vector<std::string>& names,
                               bool allowNone, bool withThumbnails, bool mixed) {
    const bool requested = !pickerRequest.empty() && pickerRequest == label;
    if (requested) {
        pickerRequest.clear();
        // The combo's own popup, as BeginCombo names it.
        ImGui::OpenPopupEx(ImHashStr("##ComboPopup", 0, ImGui::GetID(label)));
    }
    bool picked = false;
    const char* preview = mixed ? "-" : value.empty() ? "(none)" : value.c_str();
    if (!ImGui::BeginCombo(label, preview, ImGuiComboFlags_HeightLarge))
        return false;
    if (ImGui::IsWindowAppearing()) {
        pickerFilter.fill(0);
        if (requested || !pickerRequestFilter.empty()) {
            const std::size_t n = std::min(pickerRequestFilter.size(), pickerFilter.size() - 1);
            std::memcpy(pickerFilter.data(), pickerRequestFilter.data(), n);
            pickerRequestFilter.clear();
        }
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool enter = ImGui::InputTextWithHint("##filter", "filter", pickerFilter.data(), pickerFilter.size(),
                                                ImGuiInputTextFlags_EnterReturnsTrue);
    if (allowNone && ImGui::Selectable("(none)", !mixed && value.empty())) {
        value.clear();
        picked = true;
    }
    const std::string needle = lowerAscii(pickerFilter.data());
    std::vector<int> shown;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (needle.empty() || lowerAscii(names[i]).find(needle) != std::string::npos ||
            displayNameKey(names[i]).find(needle) != std::string::npos)
            shown.push_back(static_cast<int>(i));
    if (!names.empty() && shown.empty())
        props::disabledText("Nothing matches \"" + std::string(pickerFilter.data()) + "\"");
    // Enter takes the one name the filter leaves, or the one it spells.
    if (enter && !needle.empty())
        if (const auto chosen = props::enteredChoice(names, shown, needle)) {
            value = names[static_cast<std::size_t>(*chosen)];
            ImGui::CloseCurrentPopup();
            ImGui::EndCombo();
            return true;
        }
    const float thumb = 20 * scale();
    const float rowHeight = withThumbnails ? std::max(ImGui::GetTextLineHeight(), thumb) : ImGui::GetTextLineHeight();
    const qor::mapedit::TypePalette* palette =
        withThumbnails && editor.objectTools ? editor.objectTools->typePalette(editor) : nullptr;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()), rowHeight + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const int index = shown[static_cast<std::size_t>(row)];
            const std::string& name = names[static_cast<std::size_t>(index)];
            ImGui::PushID(index);
            if (ImGui::Selectable("##row", !mixed && name == value, ImGuiSelectableFlags_AllowOverlap,
                                  ImVec2(0, rowHeight))) {
                value = name;
                picked = true;
            }
            ImGui::SameLine(ImGui::GetStyle().WindowPadding.x);
            if (withThumbnails) {
                if (!editor.objectTools || !editor.objectTools->typeIcon(editor, name, thumb))
                    ImGui::Dummy(ImVec2(thumb, thumb));
                ImGui::SameLine();
            }
            ImGui::TextUnformatted(name.c_str());
            if (palette) {
                const auto* entry = palette->find(name);
                if (entry && !entry->prettyName.empty() && entry->prettyName != name) {
                    ImGui::SameLine();
                    props::disabledText(entry->prettyName);
                }
            }
            ImGui::PopID();
        }
    }
    ImGui::EndCombo();
    return picked;
}

std::string PropertyPanel::displayNameKey(const std::string& typeName) {
    if (!displayNames) {
        displayNames.emplace();
        if (const auto* palette = editor.objectTools ? editor.objectTools->typePalette(editor) : nullptr)
            for (const auto& entry : palette->entries)
                displayNames->emplace(entry.name, lowerAscii(entry.prettyName));
    }
    const auto it = displayNames->find(typeName);
    return it == displayNames->end() ? std::string{} : it->second;
}

std::vector<std::string> PropertyPanel::typeNamesOfClass(std::uint32_t mask) {
    if (const auto it = typeNameCache.find(mask); it != typeNameCache.end())
        return it->second;
    std::vector<std::string> names;
    const qor::things::ThingDb* things = fieldContext.things;
    const qor::mapedit::TypePalette* palette = editor.objectTools ? editor.objectTools->typePalette(editor) : nullptr;
    if (things) {
        const auto fits = [&](const qor::things::ThingType& type) {
            return mask == 0 || (type.classBits() & mask) != 0;
        };
        if (palette) {
            for (const auto& entry : palette->entries)
                if (const auto* type = things->find(entry.name); type && fits(*type))
                    names.push_back(entry.name);
        } else {
            for (const auto& type : things->types)
                if (fits(type))
                    names.push_back(type.name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    typeNameCache[mask] = names;
    return names;
}

} // namespace qorsdl
