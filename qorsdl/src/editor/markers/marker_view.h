#pragma once

// What the marker tools' files share: the Map panel's transform for a
// canvas corner, and the finite-point test that keeps a crafted map's
// impossible positions out of the drawing and the hit tests.

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/view/view_transform.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace qorsdl::markers {

inline editor::ViewTransform viewOf(const MapEditor& e, std::array<float, 2> areaPos) {
    editor::ViewTransform t;
    t.centre = e.viewCentre;
    t.zoom = e.zoom > 0 ? e.zoom : 1;
    t.viewport = {static_cast<std::int32_t>(e.viewSize[0]), static_cast<std::int32_t>(e.viewSize[1])};
    t.areaPos = areaPos;
    t.areaSize = e.viewSize;
    return t;
}

inline ImVec2 screenOf(const editor::ViewTransform& t, float x, float y) {
    const auto p = t.worldToScreen({x, y});
    return ImVec2(p[0], p[1]);
}

inline bool finitePoint(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

// A separator line headed by a text from a map, drawn whole: a "##" in it
// hides nothing.
inline void separatorText(const std::string& text) {
    ImGui::SeparatorTextEx(0, text.data(), text.data() + text.size(), 0.0f);
}

} // namespace qorsdl::markers
