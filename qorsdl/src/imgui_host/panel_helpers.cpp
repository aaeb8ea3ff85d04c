#include "qorsdl/src/imgui_host/panel_helpers.h"

#include "qor/core/ascii_case.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <algorithm>

namespace qorsdl::editor {

void hoverTooltip(const char* text, ImGuiHoveredFlags flags) {
    if (ImGui::IsItemHovered(flags))
        ImGui::SetTooltip("%s", text);
}

float buttonWidth(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

float checkWidth(const char* label) {
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    return ImGui::GetFrameHeight() + (text > 0 ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0);
}

void sameLineIfFits(float width, float gap) {
    const float spacing = gap < 0 ? ImGui::GetStyle().ItemSpacing.x : gap;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    if (ImGui::GetItemRectMax().x + spacing + width <= right)
        ImGui::SameLine(0, spacing);
}

void formRow(const char* label, const char* help, ImGuiHoveredFlags flags, float labelWidth) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    if (help && *help)
        hoverTooltip(help, flags);
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(-FLT_MIN);
}

bool inputString(const char* id, std::string& text, std::size_t limit, ImGuiInputTextFlags flags) {
    constexpr std::size_t kBuffer = 512;
    limit = std::min(limit, kBuffer - 1);
    char buffer[kBuffer];
    const std::size_t shown = std::min(text.size(), limit);
    std::copy_n(text.data(), shown, buffer);
    buffer[shown] = '\0';
    if (!ImGui::InputText(id, buffer, limit + 1, flags))
        return false;
    text = buffer;
    return true;
}

std::string toLower(std::string text) {
    return qor::lowerAscii(text);
}

std::string cellCaption(const std::string& name, float width) {
    std::string caption = name;
    bool shortened = false;
    while (caption.size() > 1 && ImGui::CalcTextSize(caption.c_str()).x > width) {
        caption.pop_back();
        shortened = true;
    }
    if (shortened && caption.size() > 2)
        caption.back() = '~';
    return caption;
}

bool thumbnailCell(const char* id, ImTextureID texture, const std::string& name, bool selected, ImU32 letterColour,
                   ImVec2 uv0, ImVec2 uv1, int textureWidth, int textureHeight, float cellSize) {
    const float c = cellSize;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    const bool clicked = ImGui::InvisibleButton("##cell", ImVec2(c, c + ImGui::GetFontSize() + 2));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + c, p.y + c);
    const ImU32 fill = ImGui::GetColorU32(selected  ? ImGuiCol_HeaderActive
                                          : hovered ? ImGuiCol_HeaderHovered
                                                    : ImGuiCol_FrameBg);
    draw->AddRectFilled(p, q, fill, 4);
    if (texture && textureWidth > 0 && textureHeight > 0) {
        const float w = static_cast<float>(textureWidth);
        const float h = static_cast<float>(textureHeight);
        const float k = std::min((c - 4) / w, (c - 4) / h);
        const ImVec2 a(p.x + (c - w * k) / 2, p.y + (c - h * k) / 2);
        draw->AddImage(ImTextureRef(texture), a, ImVec2(a.x + w * k, a.y + h * k), uv0, uv1);
    } else {
        // Up to two characters, shown as text and never as a format.
        const std::string letters = name.substr(0, std::min<std::size_t>(2, name.size()));
        const ImVec2 size = ImGui::CalcTextSize(letters.c_str());
        draw->AddText(ImVec2(p.x + (c - size.x) / 2, p.y + (c - size.y) / 2), letterColour, letters.c_str());
    }
    if (selected)
        draw->AddRect(p, q, ImGui::ColorConvertFloat4ToU32(palette()[paletteBrowserFavourite]), 4, 0, 2);
    const std::string caption = cellCaption(name, c);
    const float width = ImGui::CalcTextSize(caption.c_str()).x;
    draw->AddText(ImVec2(p.x + (c - width) / 2, q.y + 1), ImGui::GetColorU32(ImGuiCol_Text), caption.c_str());
    ImGui::PopID();
    return clicked;
}

} // namespace qorsdl::editor
