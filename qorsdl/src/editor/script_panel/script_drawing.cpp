#include "qorsdl/src/editor/script_panel/script_drawing.h"

#include <array>
#include <cmath>
#include <string>

namespace qorsdl::editor {

void drawStar(ImDrawList* list, ImU32 colour, bool filled, ImVec2 centre, float radius) {
    std::array<ImVec2, 10> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float angle = (static_cast<float>(i) * 36.0f - 90.0f) * 3.14159265f / 180.0f;
        const float r = i % 2 == 0 ? radius : radius * 0.42f;
        points[i] = ImVec2(centre.x + std::cos(angle) * r, centre.y + std::sin(angle) * r);
    }
    if (filled)
        list->AddConcavePolyFilled(points.data(), static_cast<int>(points.size()), colour);
    else
        list->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed, 1.2f);
}

void drawDocText(std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string line(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (line.empty())
            ImGui::Dummy(ImVec2(0, ImGui::GetFontSize() * 0.35f));
        else if (line.starts_with("- "))
            ImGui::BulletText("%s", line.c_str() + 2);
        else
            ImGui::TextWrapped("%s", line.c_str());
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

} // namespace qorsdl::editor
