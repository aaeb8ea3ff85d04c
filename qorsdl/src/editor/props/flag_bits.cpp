// The flag-bits grid, the string-key field with its preview, and the drop
// target of thing types dragged from the Content Browser.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"

#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorsdl {

using qor::mapedit::FieldValue;
using qor::mapedit::SharedField;

namespace {

// The header flag bits a map stores; the game sets the others as it plays.
constexpr std::uint64_t savedHeaderBits = 0x11408162u;
// The header flags' options shown without the runtime bits.
constexpr std::size_t savedOptionCount = 8;

// As many columns as the widest name leaves room for, two at most: names
// read whole, and a narrow panel gets one column rather than cut names. A
// field table's first frame has no widths yet: it keeps two.
int flagColumns(const std::vector<qor::mapedit::NamedValue>& options) {
    const ImGuiTable* outer = ImGui::GetCurrentTable();
    if (outer && outer->IsInitializing)
        return 2;
    float widest = 0.0f;
    for (const auto& option : options)
        widest = std::max(widest, ImGui::CalcTextSize(option.name.c_str()).x);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float cell = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + widest + 2 * style.CellPadding.x;
    const int fit = static_cast<int>(ImGui::GetContentRegionAvail().x / std::max(cell, 1.0f));
    return std::clamp(fit, 1, 2);
}

} // namespace

void PropertyPanel::flagBitsField(const SharedField& field, const Apply& apply) {
    const bool header = field.field.key == "header.flags";
    const auto value = static_cast<std::uint64_t>(field.value.i);
    std::uint64_t named = 0;
    const ImGuiTableFlags tableFlags = ImGuiTableFlags_SizingStretchSame;
    const auto& options = field.field.options;
    const int columns = flagColumns(options);
    bool tableOpen = ImGui::BeginTable("##bits", columns, tableFlags);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::uint64_t mask = static_cast<std::uint64_t>(options[i].value);
        named |= mask;
        if (header && i == savedOptionCount) {
            if (tableOpen)
                ImGui::EndTable();
            tableOpen = false;
            ImGui::Checkbox("Show runtime-only bits", &showRuntimeBits);
            props::tooltip(
                "Bits the game sets while it plays and never saves. A map that stores one has it set on "
                "load (the load ORs the stored word in).");
            if (!showRuntimeBits)
                break;
            tableOpen = ImGui::BeginTable("##bits2", columns, tableFlags);
        }
        if (!tableOpen)
            continue;
        ImGui::TableNextColumn();
        ImGui::PushID(static_cast<int>(i));
        const auto clicked =
            triStateCheckbox(options[i].name.c_str(), (value & mask) != 0, (field.mixedBits & mask) != 0);
        // The name first, with what the bit does.
        props::tooltip(options[i].name + (options[i].help.empty() ? "" : ": " + options[i].help) + "  (0x" +
                       props::hex(mask) + ")");
        if (clicked) {
            FieldValue v = field.value;
            v.i = static_cast<std::int64_t>(*clicked ? value | mask : value & ~mask);
            apply(field.field, v, mask);
        }
        ImGui::PopID();
    }
    if (tableOpen)
        ImGui::EndTable();
    if (header && !showRuntimeBits)
        for (const auto& option : options)
            named |= static_cast<std::uint64_t>(option.value);
    std::string line = "0x" + props::hex(value);
    if ((value & ~named) != 0)
        line += "  (unnamed bits 0x" + props::hex(value & ~named) + " kept)";
    props::disabledText(line);
    if (header && !showRuntimeBits && (value & ~savedHeaderBits) != 0) {
        ImGui::SameLine();
        props::colouredText(editor.themeColour(editor::paletteCaution),
                            "runtime bits set: 0x" + props::hex(value & ~savedHeaderBits));
    }
}

void PropertyPanel::stringKeyField(const SharedField& field, const Apply& apply) {
    if (const auto typed = textBox("##v", field, field.value.s, false)) {
        FieldValue v = field.value;
        v.s = *typed;
        apply(field.field, v, ~std::uint64_t{0});
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("...") && editor.markerTools) {
        const qor::mapedit::FieldDesc desc = field.field;
        const FieldValue base = field.value;
        editor.markerTools->openGameTexts(editor, field.value.s, [desc, base, apply](const std::string& key) {
            FieldValue v = base;
            v.s = key;
            apply(desc, v, ~std::uint64_t{0});
        });
    }
    props::tooltip("Browse the game's strings (qor.csf).");
    const qor::strings::StringTable* table = editor.markerTools ? editor.markerTools->stringTable(editor) : nullptr;
    if (field.mixed || !table)
        return;
    const std::string key = field.value.s.substr(0, field.value.s.find('\0'));
    const auto text = table->text(key);
    if (!text) {
        if (!key.empty())
            props::disabledText("(no such key: the game shows the key itself)");
        return;
    }
    ImGui::PushTextWrapPos(0.0f);
    props::colouredText(editor.themeColour(editor::paletteLookedUpText), qor::strings::toUtf8(*text));
    ImGui::PopTextWrapPos();
}

std::optional<std::string> PropertyPanel::thingDropTarget(const char* label) {
    ImGui::Button(label, ImVec2(-FLT_MIN, 0));
    std::optional<std::string> dropped;
    if (ImGui::BeginDragDropTarget()) {
        // Only a thing drag of exactly one 32-bit index inside the type list.
        const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("QOR_THING");
        if (payload && payload->DataSize == 4 && payload->Data && fieldContext.things) {
            std::int32_t index = 0;
            std::memcpy(&index, payload->Data, sizeof index);
            const auto& types = fieldContext.things->types;
            if (index >= 0 && static_cast<std::size_t>(index) < types.size())
                dropped = types[static_cast<std::size_t>(index)].name;
        }
        ImGui::EndDragDropTarget();
    }
    return dropped;
}

} // namespace qorsdl
