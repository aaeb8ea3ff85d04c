#include "qorsdl/src/editor/view/label_stack.h"

namespace qorsdl::editor {

float labelLift(ImVec2 min, ImVec2 max, const std::vector<std::pair<ImVec2, ImVec2>>& placed) {
    const float start = min.y;
    const float height = max.y - min.y;
    for (int step = 0; step < 16; ++step) {
        const std::pair<ImVec2, ImVec2>* hit = nullptr;
        for (const auto& other : placed)
            if (min.x < other.second.x && other.first.x < max.x && min.y < other.second.y && other.first.y < max.y)
                hit = &other;
        if (!hit)
            break;
        min.y = hit->first.y - height;
        max.y = min.y + height;
    }
    return start - min.y;
}

} // namespace qorsdl::editor
