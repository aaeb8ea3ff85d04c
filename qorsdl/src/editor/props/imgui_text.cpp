#include "qorsdl/src/editor/props/imgui_text.h"

#include <imgui_internal.h>

#include <cstdio>

namespace qorsdl::props {

std::string hex(std::uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    return buffer;
}

void disabledText(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

void colouredText(const ImVec4& colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

void tooltip(const std::string& text) {
    if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text.c_str());
}

int growString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

bool textButton(const char* id, const std::string& text, bool small) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 textSize = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false);
    const ImVec2 padding(style.FramePadding.x, small ? 0.0f : style.FramePadding.y);
    const ImVec2 size(textSize.x + padding.x * 2, textSize.y + padding.y * 2);
    if (small)
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
    const bool pressed = ImGui::Button(id, size);
    if (small)
        ImGui::PopStyleVar();
    const ImVec2 at = ImGui::GetItemRectMin();
    // Drawn whole, "##" and all.
    ImGui::RenderText(ImVec2(at.x + padding.x, at.y + padding.y), text.c_str(), text.c_str() + text.size(), false);
    return pressed;
}

} // namespace qorsdl::props
