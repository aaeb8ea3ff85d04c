#include "qorcontent/views/field_values.h"

#include "qorcontent/packs/field_checks.h"
#include "qorcontent/views/workspace.h"

#include "qor/audio/sound_names.h"
#include "qor/core/ascii_case.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace videotools::gui {

using content::FieldDoc;
using content::FieldKind;
using content::RecordKind;
using qor::content::TableKind;
using qor::content::TableMode;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isNull(std::string_view text) {
    return qor::equalsIgnoringCase(text, "NULL");
}

int resizeString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// Between a flags field and its "..." button.
constexpr float kFlagsButtonGap = 2;

// A shared filter of every sound list; emptied each time one opens.
std::string& soundFilter() {
    static std::string filter;
    return filter;
}

// The value of `text` when it fills all of it as a whole number; else 0.
int wholeOr0(std::string_view text) {
    text = trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

bool choiceCombo(const FieldDoc& doc, const std::string& current, std::string& out) {
    bool changed = false;
    if (ImGui::BeginCombo("##v", current.empty() ? "(none)" : current.c_str())) {
        for (std::size_t i = 0; i < doc.choices.size(); ++i) {
            const std::string name(doc.choices[i]);
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(name.c_str(), qor::equalsIgnoringCase(name, current))) {
                out = name;
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool soundCombo(const std::string& current, std::string& out) {
    bool changed = false;
    if (!ImGui::BeginCombo("##v", current.empty() ? "(none)" : current.c_str(), ImGuiComboFlags_HeightLarge))
        return false;
    std::string& filter = soundFilter();
    if (ImGui::IsWindowAppearing()) {
        filter.clear();
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    inputStringWithHint("##f", "filter", filter);
    if (filter.size() > 63)
        filter.resize(63);
    if (ImGui::Selectable("NULL (none)", current == "NULL")) {
        out = "NULL";
        changed = true;
    }
    const std::vector<std::string_view> names = soundNamesMatching(filter);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(names.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::string name(names[static_cast<std::size_t>(i)]);
            ImGui::PushID(i);
            if (ImGui::Selectable(name.c_str(), name == current)) {
                out = name;
                changed = true;
            }
            ImGui::PopID();
        }
    ImGui::EndCombo();
    return changed;
}

bool colourEditor(const std::string& current, std::string& out) {
    std::array<float, 3> rgb = colourOf(current);
    if (!ImGui::ColorEdit3("##v", rgb.data(), ImGuiColorEditFlags_NoAlpha))
        return false;
    out = colourText(rgb);
    return out != current;
}

bool slotCombo(const std::string& current, std::string& out) {
    bool changed = false;
    if (ImGui::BeginCombo("##v", current.c_str())) {
        for (int i = 1; i <= 6; ++i) {
            const std::string name = fmt::format("COLOR{}", i);
            if (ImGui::Selectable(name.c_str(), name == current)) {
                out = name;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool flagsPopup(const FieldDoc& doc, const std::string& current, std::string& out) {
    bool changed = false;
    ImGui::SameLine(0, kFlagsButtonGap);
    if (ImGui::SmallButton("..."))
        ImGui::OpenPopup("flags");
    if (ImGui::BeginPopup("flags")) {
        const std::vector<std::string> parts = flagParts(current);
        for (std::size_t i = 0; i < doc.choices.size(); ++i) {
            const std::string name(doc.choices[i]);
            bool ticked = holdsKeyNoCase(parts, name);
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Checkbox(name.c_str(), &ticked)) {
                out = tickedFlags(current, name, ticked);
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndPopup();
    }
    return changed;
}

} // namespace

std::optional<TableRef> tableRef(const Workspace& workspace, const content::RecordRef& key) {
    const content::Record* record = workspace.index.record(key);
    if (!record)
        return std::nullopt;
    switch (key.kind) {
        case RecordKind::Weapon:
            return TableRef{TableKind::Modifier, "WEAPON_DEFINITIONS", record->name};
        case RecordKind::Armour:
            return TableRef{TableKind::Modifier, "ARMOR_DEFINITIONS", record->name};
        case RecordKind::Modifier: {
            const auto& modifiers = workspace.files.modifiers;
            if (!modifiers || key.id >= modifiers->modifiers.size())
                return std::nullopt;
            return TableRef{TableKind::Modifier, modifiers->modifiers[key.id].section, record->name};
        }
        case RecordKind::Tuning:
            return TableRef{TableKind::GameData, {}, {}};
        case RecordKind::Monster:
            return TableRef{TableKind::Monster, {}, record->name};
        case RecordKind::SoundSet:
            return TableRef{TableKind::SoundSet, {}, record->name};
        default:
            return std::nullopt;
    }
}

std::vector<TableMode> tableColumns(TableKind kind) {
    if (kind == TableKind::GameData || kind == TableKind::Monster)
        return {TableMode::Solo, TableMode::Arena};
    return {TableMode::Both};
}

std::string_view refusalMessage(TableKind kind) {
    if (kind == TableKind::Monster || kind == TableKind::SoundSet)
        return "A value here is one word (words join only across a '+'): the game would read the next word as a key.";
    return "That value can't be written so the game reads it back.";
}

const std::vector<std::string_view>& sortedSoundNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (std::uint32_t id = 1; id < qor::audio::kSoundNameCount; ++id)
            if (const std::string_view name = qor::audio::soundName(id); !name.empty())
                list.push_back(name);
        std::stable_sort(list.begin(), list.end(), qor::lessIgnoringCase);
        return list;
    }();
    return names;
}

std::vector<std::string_view> soundNamesMatching(std::string_view filter) {
    const std::vector<std::string_view>& names = sortedSoundNames();
    if (filter.empty())
        return names;
    std::vector<std::string_view> found;
    for (const std::string_view name : names)
        if (qor::containsIgnoringCase(name, filter))
            found.push_back(name);
    return found;
}

std::array<float, 3> colourOf(std::string_view text) {
    std::array<float, 3> rgb{};
    std::size_t at = 0;
    for (float& channel : rgb) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        channel = static_cast<float>(wholeOr0(text.substr(at, end - at))) / 255.0f;
        at = end;
    }
    return rgb;
}

std::string colourText(const std::array<float, 3>& rgb) {
    std::array<int, 3> n{};
    for (std::size_t i = 0; i < 3; ++i)
        n[i] = static_cast<int>(std::floor(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f + 0.5f));
    return fmt::format("{} {} {}", n[0], n[1], n[2]);
}

std::vector<std::string> flagParts(std::string_view text) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t plus = text.find('+');
        const std::string_view part = trimmed(text.substr(0, plus));
        if (!part.empty() && !isNull(part))
            parts.emplace_back(part);
        if (plus == std::string_view::npos)
            break;
        text.remove_prefix(plus + 1);
    }
    return parts;
}

std::string tickedFlags(std::string_view text, std::string_view name, bool on) {
    std::vector<std::string> parts = flagParts(text);
    if (on)
        parts.emplace_back(name);
    else
        std::erase_if(parts, [&](const std::string& part) { return qor::equalsIgnoringCase(part, name); });
    if (parts.empty())
        return "NULL";
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        joined += "+" + parts[i];
    return joined;
}

bool typedChange(std::string_view current, std::string_view typed) {
    return trimmed(typed) != current;
}

bool holdsKeyNoCase(std::span<const std::string> keys, std::string_view key) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return qor::equalsIgnoringCase(k, key); });
}

bool inputString(const char* label, std::string& text, ImGuiInputTextFlags flags) {
    return ImGui::InputText(label, text.data(), text.capacity() + 1, flags | ImGuiInputTextFlags_CallbackResize,
                            resizeString, &text);
}

bool inputStringMultiline(const char* label, std::string& text, ImVec2 size, ImGuiInputTextFlags flags) {
    return ImGui::InputTextMultiline(label, text.data(), text.capacity() + 1, size,
                                     flags | ImGuiInputTextFlags_CallbackResize, resizeString, &text);
}

bool inputStringWithHint(const char* label, const char* hint, std::string& text, ImGuiInputTextFlags flags) {
    return ImGui::InputTextWithHint(label, hint, text.data(), text.capacity() + 1,
                                    flags | ImGuiInputTextFlags_CallbackResize, resizeString, &text);
}

bool valueEditor(const FieldDoc* doc, const std::string& current, std::string& out, float width) {
    const FieldKind kind = doc ? doc->kind : FieldKind::text;
    // A flags field's "..." follows it on its line: a width that fills the
    // cell leaves it that room, or the cell would cut the button off.
    if (kind == FieldKind::flagNames && !doc->choices.empty() && width < 0) {
        const ImGuiStyle& style = ImGui::GetStyle();
        width -= ImGui::CalcTextSize("...").x + 2 * style.FramePadding.x + kFlagsButtonGap;
    }
    ImGui::SetNextItemWidth(width);
    if (doc) {
        switch (kind) {
            case FieldKind::oneName:
                return choiceCombo(*doc, current, out);
            case FieldKind::soundName:
                return soundCombo(current, out);
            case FieldKind::colour:
                return colourEditor(current, out);
            case FieldKind::colourSlot:
                return slotCombo(current, out);
            default:
                break;
        }
    }
    std::string text = current;
    const ImGuiInputTextFlags flags =
        (kind == FieldKind::wholeNumber || kind == FieldKind::number) ? ImGuiInputTextFlags_CharsScientific : 0;
    inputString("##v", text, flags);
    bool changed = false;
    if (ImGui::IsItemDeactivatedAfterEdit() && typedChange(current, text)) {
        out = std::string(trimmed(text));
        changed = true;
    }
    if (kind == FieldKind::flagNames && !doc->choices.empty())
        changed |= flagsPopup(*doc, changed ? out : current, out);
    return changed;
}

void valueCell(const ValueCell& cell, TableMode column) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto& palette = qorsdl::editor::palette();
    ImGui::TableNextColumn();
    ImGui::PushID(static_cast<int>(column));
    const std::string current =
        cell.working ? qor::content::entryValue(*cell.working, cell.key, column).value_or(std::string()) : "";
    const std::string own =
        cell.own ? qor::content::entryValue(*cell.own, cell.key, column).value_or(std::string()) : "";
    const FieldKind kind = cell.doc ? cell.doc->kind : FieldKind::text;
    const bool sound = cell.doc && kind == FieldKind::soundName;
    const float playRoom = ImGui::CalcTextSize("Play").x + 2 * style.FramePadding.x + style.ItemSpacing.x;
    std::string typed;
    const bool changed = valueEditor(cell.doc, current, typed, sound ? -playRoom : -FLT_MIN);
    const bool editing = ImGui::IsItemActive();
    const ImVec2 fieldMin = ImGui::GetItemRectMin();
    if (changed && cell.workspace && cell.ref) {
        if (!cell.workspace->pack.setTableValue(static_cast<std::uint8_t>(cell.ref->kind), cell.ref->section,
                                                cell.ref->record, cell.key, static_cast<std::uint8_t>(column), typed))
            cell.workspace->session->fail(std::string(refusalMessage(cell.ref->kind)));
    }
    const bool pickerKind = cell.doc && static_cast<int>(kind) >= 6 && static_cast<int>(kind) <= 10;
    if (!pickerKind && current.empty() && !editing)
        ImGui::GetWindowDrawList()->AddText(
            ImVec2(fieldMin.x + style.FramePadding.x, fieldMin.y + style.FramePadding.y),
            ImGui::GetColorU32(ImGuiCol_TextDisabled), "(not set)");
    if (sound && !current.empty() && !isNull(current)) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Play") && cell.workspace)
            cell.workspace->playSound(current);
    }
    if (current != own && ImGui::IsItemHovered())
        ImGui::SetTooltip("The game's own: %s", own.empty() ? "(none)" : own.c_str());
    if (cell.doc && !current.empty() && current != own) {
        const std::string problem = content::checkFieldValue(*cell.doc, current);
        if (!problem.empty())
            ImGui::TextColored(palette.colours[1], "%s", problem.c_str());
    }
    ImGui::PopID();
}

ImVec4 readerColor(content::ReadBy readBy) {
    const auto& palette = qorsdl::editor::palette();
    switch (readBy) {
        case content::ReadBy::server:
            return palette.colours[3];
        case content::ReadBy::client:
            return palette.colours[4];
        case content::ReadBy::both:
            return palette.colours[2];
        default:
            return ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    }
}

} // namespace videotools::gui
