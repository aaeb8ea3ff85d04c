#pragma once

// The one conversion between the Map panel's screen points and world points
// that the map drawing, every overlay, the tools and the status bar share.

#include <array>
#include <cstdint>
#include <optional>

namespace qorsdl::editor {

struct ViewTransform {
    std::array<float, 2> centre{0, 0};
    float zoom = 1;
    // The map texture's size in pixels (the map area's, truncated).
    std::array<std::int32_t, 2> viewport{0, 0};
    // The map area's top-left corner and size in screen pixels.
    std::array<float, 2> areaPos{0, 0};
    std::array<float, 2> areaSize{0, 0};

    std::array<float, 2> topLeft() const;
    std::array<float, 2> worldToScreen(std::array<float, 2> world) const;
    std::array<float, 2> screenToWorld(std::array<float, 2> screen) const;
    // The world point under a screen point inside the area (its left and top
    // edges in, right and bottom out); none without an area.
    std::optional<std::array<float, 2>> worldAt(std::array<float, 2> screen) const;
    // The world rectangle the area shows: min x, min y, max x, max y.
    std::array<float, 4> visibleWorld() const;
};

} // namespace qorsdl::editor
