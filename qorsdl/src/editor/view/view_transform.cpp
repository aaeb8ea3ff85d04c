#include "qorsdl/src/editor/view/view_transform.h"

#include <cmath>

namespace qorsdl::editor {

// The corner lands on a whole texture pixel: the map's sprites then sit on
// whole pixels, not blurred across two, and the pointer, which moves by whole
// pixels, can rest on any whole world point at zoom 1.
std::array<float, 2> ViewTransform::topLeft() const {
    const auto snapped = [this](float c, std::int32_t size) {
        const float left = c - static_cast<float>(size) / (2 * zoom);
        return std::round(left * zoom) / zoom;
    };
    return {snapped(centre[0], viewport[0]), snapped(centre[1], viewport[1])};
}

std::array<float, 2> ViewTransform::drawnCentre() const {
    const auto tl = topLeft();
    return {tl[0] + static_cast<float>(viewport[0]) / (2 * zoom), tl[1] + static_cast<float>(viewport[1]) / (2 * zoom)};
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
