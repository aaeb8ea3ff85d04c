// The buffered fields of the marker panels. Each keeps what the user is
// typing or dragging in a buffer of its own between frames and reports one
// change when the edit ends, so that a field makes one edit, never one per
// keystroke or drag step. Map texts are counted in the map's 8-bit bytes
// against the field's room and cut to it when the edit ends.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

int growText(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

bool editText(const char* label, std::string& text, bool multiline, ImVec2 size) {
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (multiline)
        return ImGui::InputTextMultiline(label, text.data(), text.capacity() + 1, size, flags, growText, &text);
    return ImGui::InputText(label, text.data(), text.capacity() + 1, flags, growText, &text);
}

} // namespace

float MarkerTools::scale() const {
    return editor.imgui ? editor.imgui->uiScale() * editor.imgui->displayScale() : 1.0f;
}

void MarkerTools::flushFieldNote() {
    if (fieldNote.empty())
        return;
    const std::string& shown = editor.statusText;
    if (shown.find(" refused: ") == std::string::npos && shown.find(" failed: ") == std::string::npos)
        editor.setStatus(fieldNote);
    fieldNote.clear();
}

MarkerTools::FieldBuffer& MarkerTools::fieldState(const char* label) {
    FieldBuffer& b = fieldBuffers[ImGui::GetID(label)];
    const int frame = ImGui::GetFrameCount();
    if (b.frame != frame && b.frame != frame - 1) {
        b.marked = false;
        b.active = false;
    }
    b.frame = frame;
    return b;
}

void MarkerTools::fieldLabel(const char* label, const char* hint) {
    const float start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", label);
    hoverHint(hint);
    ImGui::SameLine(start + 104 * scale());
    ImGui::SetNextItemWidth(-FLT_MIN);
}

bool MarkerTools::mapTextField(const char* label, const std::string& current, std::size_t room, std::string& out,
                               bool multiline, float height) {
    FieldBuffer& b = fieldState(label);
    if (!b.active)
        b.text = current;
    bool lossy = false;
    const std::size_t bytes = qor::mapedit::toCp1252(b.text, &lossy).size();
    const std::string counter = fmt::format("{} / {}", bytes, room);

    if (multiline) {
        editText(label, b.text, true, ImVec2(-FLT_MIN, height));
    } else {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width =
            std::max(60.0f, ImGui::CalcItemWidth() - ImGui::CalcTextSize("0000 / 0000").x - style.ItemSpacing.x);
        ImGui::SetNextItemWidth(width);
        editText(label, b.text, false, ImVec2(0, 0));
    }
    b.active = ImGui::IsItemActive();

    bool changed = false;
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        bool replaced = false, cut = false;
        out = qor::mapedit::toCp1252Capped(b.text, room, &replaced, &cut);
        if (cut)
            fieldNote = fmt::format("Cut to {} bytes (the field's room in the map)", room);
        else if (replaced)
            fieldNote = "Characters the map's 8-bit text can't hold became '?'";
        changed = out != qor::mapedit::toCp1252(current);
        b.active = false;
    }

    if (!multiline)
        ImGui::SameLine();
    if (bytes > room) {
        ImGui::TextColored(editor.themeColour(0), "%s", counter.c_str());
        hoverHint("Longer than the field's room in the map: it's cut when the edit ends.");
    } else {
        ImGui::TextDisabled("%s", counter.c_str());
        hoverHint("Bytes of the map's 8-bit (Windows-1252) text, against the field's room.");
    }
    if (lossy) {
        ImGui::SameLine();
        ImGui::TextColored(editor.themeColour(1), "(?)");
        hoverHint("Some characters aren't in the map's 8-bit text: they're stored as '?'.");
    }
    return changed;
}

bool MarkerTools::plainTextField(const char* label, const std::string& current, std::size_t room, std::string& out) {
    FieldBuffer& b = fieldState(label);
    if (!b.active)
        b.text = current;
    editText(label, b.text, false, ImVec2(0, 0));
    b.active = ImGui::IsItemActive();
    if (!ImGui::IsItemDeactivatedAfterEdit())
        return false;
    b.active = false;
    std::string typed = b.text.substr(0, b.text.find('\0'));
    if (typed.size() > room)
        typed.resize(room);
    if (typed == current)
        return false;
    out = std::move(typed);
    return true;
}

bool MarkerTools::intField(const char* label, std::int32_t current, std::int32_t& out, std::int32_t minimum,
                           std::int32_t maximum) {
    FieldBuffer& b = fieldState(label);
    if (!b.active || !b.edited)
        b.value = current;
    int value = b.value;
    ImGui::InputInt(label, &value, 1, 100);
    b.value = std::clamp(value, minimum, maximum);
    b.edited = b.active = ImGui::IsItemActive();
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        b.edited = b.active = false;
        if (b.value != current) {
            out = b.value;
            return true;
        }
    }
    return false;
}

bool MarkerTools::colorField(const char* label, std::array<std::uint8_t, 3> current, std::array<std::uint8_t, 3>& out) {
    FieldBuffer& b = fieldState(label);
    if (!b.marked)
        for (std::size_t i = 0; i < 3; ++i)
            b.colour[i] = static_cast<float>(current[i]) / 255.0f;
    const bool edited = ImGui::ColorEdit3(label, b.colour.data(),
                                          ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_DisplayRGB |
                                              ImGuiColorEditFlags_InputRGB | ImGuiColorEditFlags_NoAlpha);
    if (ImGui::IsAnyItemActive() || ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (edited)
            b.marked = true;
        return false;
    }
    if (!edited && !b.marked)
        return false;
    b.marked = false;
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float c = std::isfinite(b.colour[i]) ? std::clamp(b.colour[i], 0.0f, 1.0f) : 0.0f;
        bytes[i] = static_cast<std::uint8_t>(std::lround(c * 255.0f));
    }
    if (bytes == current)
        return false;
    out = bytes;
    return true;
}

} // namespace qorsdl
