// The value editor of one field row, by the field's kind, and the widgets
// it and the list editors share. Every widget commits once the user has
// finished (a box left after an edit, a colour let go, a dial released),
// through the apply callback, with a complete new value.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"
#include "qorsdl/src/editor/props/step_values.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/fields/field_choices.h"
#include "mapedit/placing/type_palette.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace qorsdl {

using qor::mapedit::FieldKind;
using qor::mapedit::FieldValue;
using qor::mapedit::SharedField;

namespace {

std::int64_t wholeOf(double v) {
    if (v >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace

void PropertyPanel::sayKeptOldValue(const SharedField& field) {
    editor.setStatus(field.field.label + ": an empty box or one without a number keeps its old value");
}

void PropertyPanel::focusRequested(const std::string& key) {
    if (!focusKey.empty() && focusKey == key) {
        ImGui::SetKeyboardFocusHere(0);
        focusKey.clear();
    }
}

std::optional<double> PropertyPanel::numberBox(const char* label, const SharedField& field, bool whole, double value,
                                               double min, double max) {
    const ImGuiID id = ImGui::GetID(label);
    const bool active = ImGui::GetActiveID() == id;
    if (!active && id != activeNumberId)
        numberEdits[id] = value;
    focusRequested(field.field.key);
    std::optional<double> typed;
    bool unreadable = false;
    if (field.mixed && !active) {
        char buffer[40] = {};
        // Unfiltered, so that text with letters in it reads as no number
        // rather than as the digits among them.
        ImGui::InputTextWithHint(label, "-", buffer, sizeof buffer);
        // Left empty, a mixed box keeps every object's own value.
        if (ImGui::IsItemDeactivatedAfterEdit() && buffer[0] != 0) {
            typed = props::readNumber(buffer);
            unreadable = !typed;
        }
    } else {
        double& edited = numberEdits[id];
        if (whole)
            ImGui::InputDouble(label, &edited, 1, 10, "%.0f");
        else
            ImGui::InputDouble(label, &edited, 0, 0, "%.7g");
        // The box applies each readable number as it is typed and keeps the
        // last one while its text reads as none, so a box emptied with
        // Backspace holds its first digit: its own text says what was left.
        if (ImGui::IsItemActive()) {
            activeNumberId = id;
            if (const ImGuiID typing = ImGui::GetActiveID(); ImGui::GetInputTextState(typing))
                numberTextIds[id] = typing;
        } else if (activeNumberId == id) {
            activeNumberId = 0;
        }
        if (ImGui::IsItemDeactivatedAfterEdit()) {
            const auto text = numberTextIds.find(id);
            // The typing state is ImGui's one for all fields: another box
            // taken since holds it, and then this one's edited value stands.
            const ImGuiInputTextState* state =
                text != numberTextIds.end() ? ImGui::GetInputTextState(text->second) : nullptr;
            if (state &&
                !props::readNumber(std::string_view(state->TextA.Data, static_cast<std::size_t>(state->TextLen))))
                unreadable = true;
            else
                typed = edited;
            if (text != numberTextIds.end())
                numberTextIds.erase(text);
        }
    }
    if (unreadable)
        sayKeptOldValue(field);
    if (!typed)
        return std::nullopt;
    // A number past the bounds is stored as the bound: the user hears so.
    if (const auto note = props::clampedNote(field.field.label, *typed, whole, min, max)) {
        editor.setStatus(*note);
        editor.editNote = *note;
    }
    return props::committedNumber(*typed, whole, min, max);
}

std::optional<bool> PropertyPanel::triStateCheckbox(const char* label, bool value, bool mixed) {
    bool shown = value;
    if (mixed)
        ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
    const bool clicked = ImGui::Checkbox(label, &shown);
    if (mixed)
        ImGui::PopItemFlag();
    if (!clicked)
        return std::nullopt;
    return mixed ? true : shown;
}

std::optional<std::string> PropertyPanel::textBox(const char* label, const SharedField& field, const std::string& text,
                                                  bool multiLine) {
    const ImGuiID id = ImGui::GetID(label);
    if (ImGui::GetActiveID() != id)
        textEdits[id] = field.mixed ? std::string{} : text;
    focusRequested(field.field.key);
    std::string& edited = textEdits[id];
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (multiLine)
        ImGui::InputTextMultiline(label, edited.data(), edited.capacity() + 1, ImVec2(-FLT_MIN, 70 * scale()), flags,
                                  props::growString, &edited);
    else
        ImGui::InputTextWithHint(label, field.mixed ? "-" : "", edited.data(), edited.capacity() + 1, flags,
                                 props::growString, &edited);
    if (ImGui::IsItemDeactivatedAfterEdit())
        return edited;
    return std::nullopt;
}

std::optional<std::array<std::uint8_t, 3>> PropertyPanel::colourBox(const char* label,
                                                                    std::array<std::uint8_t, 3> colour, int flags) {
    ColourEdit& entry = colourEdits[ImGui::GetID(label)];
    if (!entry.dirty)
        for (std::size_t i = 0; i < 3; ++i)
            entry.rgb[i] = static_cast<float>(colour[i]) / 255.0f;
    const bool changed = ImGui::ColorEdit3(label, entry.rgb.data(), ImGuiColorEditFlags_Uint8 | flags);
    if (ImGui::IsAnyItemActive() || ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (changed)
            entry.dirty = true;
        return std::nullopt;
    }
    if (!changed && !entry.dirty)
        return std::nullopt;
    entry.dirty = false;
    std::array<std::uint8_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float c = entry.rgb[i];
        out[i] = c < 0 ? 0 : c > 1 ? 255 : static_cast<std::uint8_t>(std::lround(c * 255.0f));
    }
    if (out == colour)
        return std::nullopt;
    return out;
}

std::optional<std::int32_t> PropertyPanel::compactIntBox(const char* label, std::int32_t value, float width) {
    ImGui::SetNextItemWidth(width * scale());
    int copy = value;
    ImGui::InputInt(label, &copy, 0, 100);
    if (ImGui::IsItemDeactivatedAfterEdit())
        return copy;
    return std::nullopt;
}

void PropertyPanel::directionPad(const SharedField& field, const Apply& apply) {
    struct Cell {
        const char* name;
        int index;
    };
    // Rows top to bottom (y -1, 0, 1), columns left to right; y grows down.
    static constexpr std::array<std::array<Cell, 3>, 3> grid{{{{{"NW", 5}, {"N", 6}, {"NE", 7}}},
                                                              {{{"W", 4}, {nullptr, -1}, {"E", 0}}},
                                                              {{{"SW", 3}, {"S", 2}, {"SE", 1}}}}};
    const float side = 24 * scale();
    for (const auto& row : grid) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                ImGui::SameLine();
            const Cell& cell = row[c];
            if (!cell.name) {
                ImGui::Dummy(ImVec2(side, side));
                continue;
            }
            const bool current = !field.mixed && field.value.i == cell.index;
            if (current)
                ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive));
            const bool pressed = ImGui::Button(cell.name, ImVec2(side, side));
            if (current)
                ImGui::PopStyleColor();
            if (pressed) {
                FieldValue v = field.value;
                v.i = cell.index;
                apply(field.field, v, ~std::uint64_t{0});
            }
        }
    }
}

void PropertyPanel::angleDial(const SharedField& field, const Apply& apply) {
    constexpr double turn = 2 * std::numbers::pi;
    const float r = 26 * scale();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##dial", ImVec2(2 * r + 4, 2 * r + 4));
    const ImVec2 c(corner.x + r + 2, corner.y + r + 2);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 outline = IM_COL32(140, 140, 150, 255);
    list->AddCircleFilled(c, r, IM_COL32(30, 30, 36, 255));
    list->AddCircle(c, r, outline, 0, 1.5f);
    for (int t = 0; t < 8; ++t) {
        const float a = static_cast<float>(t) * static_cast<float>(std::numbers::pi / 4);
        list->AddLine(ImVec2(c.x + std::cos(a) * (r - 4), c.y + std::sin(a) * (r - 4)),
                      ImVec2(c.x + std::cos(a) * r, c.y + std::sin(a) * r), outline, 1.0f);
    }
    double a = field.value.f;
    if (ImGui::IsItemActive()) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        double pointed = std::atan2(mouse.y - c.y, mouse.x - c.x);
        if (!ImGui::GetIO().KeyCtrl)
            pointed = std::round(pointed / 0.08726647) * 0.08726647;
        if (pointed < 0)
            pointed += turn;
        dialAngle = static_cast<float>(pointed);
        a = pointed;
    }
    if (ImGui::IsItemDeactivated()) {
        FieldValue v = field.value;
        v.f = dialAngle;
        apply(field.field, v, ~std::uint64_t{0});
    }
    if (!field.mixed && std::isfinite(a))
        list->AddLine(
            c, ImVec2(c.x + static_cast<float>(std::cos(a)) * (r - 2), c.y + static_cast<float>(std::sin(a)) * (r - 2)),
            IM_COL32(255, 210, 90, 255), 2.5f);
    props::tooltip(
        "Drag the needle (5-degree steps; Ctrl: free). 0 points east, a quarter turn south (the world's y "
        "grows down).");
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::SetNextItemWidth(90 * scale());
    const double degrees = 180 * field.value.f / std::numbers::pi;
    if (const auto v = numberBox("##deg", field, false, degrees, 180 * field.field.min / std::numbers::pi,
                                 180 * field.field.max / std::numbers::pi)) {
        FieldValue out = field.value;
        out.f = std::numbers::pi * *v / 180;
        apply(field.field, out, ~std::uint64_t{0});
    }
    ImGui::SameLine();
    props::disabledText("degrees");
    char rad[48];
    std::snprintf(rad, sizeof rad, "%.4f rad", field.value.f);
    props::disabledText(rad);
    ImGui::EndGroup();
}

const std::vector<std::string>& PropertyPanel::carriableTypeNames() {
    if (!carriableNames)
        carriableNames =
            fieldContext.things ? qor::mapedit::pickupTypeNames(*fieldContext.things) : std::vector<std::string>{};
    return *carriableNames;
}

void PropertyPanel::textField(const SharedField& field, const Apply& apply) {
    const auto typed = textBox("##v", field, qor::mapedit::fromCp1252(field.value.s), false);
    if (!typed)
        return;
    const auto most = static_cast<std::size_t>(std::clamp(field.field.max, 0.0, 1e9));
    bool lossy = false, cut = false;
    FieldValue v = field.value;
    v.s = qor::mapedit::toCp1252Capped(*typed, most, &lossy, &cut);
    if (cut)
        editor.setStatus(field.field.label + ": cut to " + std::to_string(most) + " bytes");
    if (lossy)
        editor.setStatus(field.field.label + ": characters the game's text can't hold became '?'");
    apply(field.field, v, ~std::uint64_t{0});
}

void PropertyPanel::enumField(const SharedField& field, const Apply& apply) {
    std::string preview = "-";
    if (!field.mixed) {
        preview = "value " + std::to_string(field.value.i);
        for (const auto& option : field.field.options)
            if (option.value == field.value.i) {
                preview = option.name;
                break;
            }
    }
    if (!ImGui::BeginCombo("##v", preview.c_str()))
        return;
    for (std::size_t i = 0; i < field.field.options.size(); ++i) {
        const auto& option = field.field.options[i];
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable("##opt", !field.mixed && option.value == field.value.i)) {
            FieldValue v = field.value;
            v.i = option.value;
            apply(field.field, v, ~std::uint64_t{0});
        }
        props::tooltip(option.help);
        ImGui::SameLine(ImGui::GetStyle().WindowPadding.x);
        ImGui::TextUnformatted(option.name.c_str());
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void PropertyPanel::typeNameField(const SharedField& field, const Apply& apply) {
    if (field.mixed)
        props::disabledText("(mixed types: a pick changes them all)");
    std::string value = field.value.s;
    if (namePicker("##v", value, typeNamesOfClass(0), false, true, field.mixed)) {
        FieldValue v = field.value;
        v.s = value;
        apply(field.field, v, ~std::uint64_t{0});
    }
    const std::string browser = editor.objectTools ? editor.objectTools->browserType(editor) : std::string{};
    if (!browser.empty() && browser != field.value.s &&
        props::textButton("##browser", "Use the browser's: " + browser, true)) {
        FieldValue v = field.value;
        v.s = browser;
        apply(field.field, v, ~std::uint64_t{0});
    }
}

void PropertyPanel::nameListField(const SharedField& field, const Apply& apply, const std::string& typeName) {
    const FieldKind kind = field.field.kind;
    const std::vector<std::string> names = qor::mapedit::fieldChoices(kind, fieldContext, typeName, field.field.list);
    std::string shown = field.mixed ? std::string{} : field.value.s;
    if (names.empty()) {
        if (const auto typed = textBox("##v", field, shown, false)) {
            FieldValue v = field.value;
            v.s = typed->substr(0, 255);
            apply(field.field, v, ~std::uint64_t{0});
        }
    } else if (namePicker("##v", shown, names, kind != FieldKind::Action, false, field.mixed)) {
        FieldValue v = field.value;
        v.s = shown;
        apply(field.field, v, ~std::uint64_t{0});
    }
    const std::string& text = field.value.s;
    if (!field.mixed && !text.empty() && !names.empty() && std::find(names.begin(), names.end(), text) == names.end() &&
        !(kind == FieldKind::Spell && text == "SPELL_INVALID"))
        props::colouredText(editor.themeColour(editor::paletteCaution),
                            "\"" + text + "\" isn't a known name: the game ignores it");
}

void PropertyPanel::mapNameField(const SharedField& field, const Apply& apply) {
    // The maps the editor lists, so that a map the Open dialog shows can be
    // named here and one saved since appears after the editor's next scan.
    // An empty maps folder is looked at again once a second, not each frame.
    const std::uint64_t now = editor.now();
    if (editor.mapList.empty() && (!mapScanTime || now - *mapScanTime >= 1000)) {
        mapScanTime = now;
        editor.scanMaps();
    }
    std::vector<std::string> names;
    names.reserve(editor.mapList.size());
    for (const qor::mapedit::MapListEntry& entry : editor.mapList)
        if (std::find(names.begin(), names.end(), entry.name) == names.end())
            names.push_back(entry.name);
    const std::string& stored = field.value.s;
    std::string shown = field.mixed ? std::string{} : stored.substr(0, stored.find('\0'));
    if (namePicker("##v", shown, names, true, false, field.mixed)) {
        FieldValue v = field.value;
        v.s = shown;
        apply(field.field, v, ~std::uint64_t{0});
    }
    if (const auto typed = textBox("##typed", field, qor::mapedit::fromCp1252(stored), false)) {
        FieldValue v = field.value;
        v.s = qor::mapedit::toCp1252Capped(*typed, static_cast<std::size_t>(std::clamp(field.field.max, 0.0, 1e9)));
        apply(field.field, v, ~std::uint64_t{0});
    }
    props::tooltip("Or type a map's name (one in the maps folder; the game's buffer holds 79 bytes).");
}

void PropertyPanel::valueField(const SharedField& field, const Apply& apply, const std::string& typeName,
                               std::optional<std::array<float, 2>> anchor) {
    const auto all = ~std::uint64_t{0};
    FieldValue v = field.value;
    switch (field.field.kind) {
        case FieldKind::Int:
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (const auto n =
                    numberBox("##v", field, true, static_cast<double>(v.i), field.field.min, field.field.max)) {
                v.i = wholeOf(*n);
                apply(field.field, v, all);
            }
            break;
        case FieldKind::Real:
            if (const auto n = numberBox("##v", field, false, v.f, field.field.min, field.field.max)) {
                v.f = *n;
                apply(field.field, v, all);
            }
            break;
        case FieldKind::Bool:
            if (const auto b = triStateCheckbox("##v", v.i != 0, field.mixed)) {
                v.i = *b ? 1 : 0;
                apply(field.field, v, all);
            }
            break;
        case FieldKind::Flags:
            flagBitsField(field, apply);
            break;
        case FieldKind::Enum:
            enumField(field, apply);
            break;
        case FieldKind::Text:
            textField(field, apply);
            break;
        case FieldKind::Handler: {
            std::string name = v.s;
            // The field's label names the new function the field proposes.
            const std::string label = field.field.label + "##v";
            const std::optional<bool> drawn =
                editor.scriptPanel ? editor.scriptPanel->handlerField(editor, label.c_str(), name, field.mixed)
                                   : std::nullopt;
            bool chosen = drawn && *drawn;
            if (!drawn) {
                if (const auto typed = textBox("##v", field, v.s, false)) {
                    name = typed->substr(0, 1023);
                    chosen = true;
                }
            }
            // Objects that differ take any name chosen, the first one's too.
            if (chosen && (name != v.s || field.mixed)) {
                v.s = name;
                apply(field.field, v, all);
            }
            break;
        }
        case FieldKind::TypeName:
            typeNameField(field, apply);
            break;
        case FieldKind::Spell:
        case FieldKind::Ability:
        case FieldKind::GuideCreature:
        case FieldKind::Modifier:
        case FieldKind::Action:
        case FieldKind::SoundSet:
            nameListField(field, apply, typeName);
            break;
        case FieldKind::MapName:
            mapNameField(field, apply);
            break;
        case FieldKind::StringKey:
            stringKeyField(field, apply);
            break;
        case FieldKind::Colour:
            if (const auto c = colourBox("##v", v.rgb, ImGuiColorEditFlags_DisplayRGB)) {
                v.rgb = *c;
                apply(field.field, v, all);
            }
            if (field.mixed) {
                ImGui::SameLine();
                props::disabledText("(mixed)");
            }
            break;
        case FieldKind::Extent:
            extentField(field, apply, anchor);
            break;
        case FieldKind::Waypoint:
            waypointField(field, apply, anchor);
            break;
        case FieldKind::Point:
            pointField(field, apply, anchor);
            break;
        case FieldKind::Angle:
            angleDial(field, apply);
            break;
        case FieldKind::Direction:
            directionPad(field, apply);
            break;
    }
}

} // namespace qorsdl
