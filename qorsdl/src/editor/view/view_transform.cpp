#include "qorsdl/src/editor/view/view_transform.h"

namespace qorsdl::editor {

std::array<float, 2> ViewTransform::topLeft() const {
    return {centre[0] - static_cast<float>(viewport[0]) / (2 * zoom),
            centre[1] - static_cast<float>(viewport[1]) / (2 * zoom)};
}

std::array<float, 2> ViewTransform::worldToScreen(std::array<float, 2> world) const {
    const auto tl = topLeft();
    return {(world[0] - tl[0]) * zoom + areaPos[0], (world[1] - tl[1]) * zoom + areaPos[1]};
}

std::array<float, 2> ViewTransform::screenToWorld(std::array<float, 2> screen) const {
    const auto tl = topLeft();
    return {tl[0] + (screen[0] - areaPos[0]) / zoom, tl[1] + (screen[1] - areaPos[1]) / zoom};
}

std::optional<std::array<float, 2>> ViewTransform::worldAt(std::array<float, 2> screen) const {
    if (areaSize[0] <= 0 || areaSize[1] <= 0)
        return std::nullopt;
    if (screen[0] < areaPos[0] || screen[1] < areaPos[1] || screen[0] >= areaPos[0] + areaSize[0] ||
        screen[1] >= areaPos[1] + areaSize[1])
        return std::nullopt;
    return screenToWorld(screen);
}

std::array<float, 4> ViewTransform::visibleWorld() const {
    const auto tl = topLeft();
    return {tl[0], tl[1], tl[0] + areaSize[0] / zoom, tl[1] + areaSize[1] / zoom};
}

} // namespace qorsdl::editor
