// What the object tools draw over the map: light markers, trigger and plate
// boxes, light rings and cones, door and sentry arrows, the brush circle and
// the placement cross with its label.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/overlay/overlay_drawing.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace qorsdl {

namespace {

constexpr float degrees = 3.14159265f / 180.0f;

std::uint8_t clampTo(std::int64_t v, int lo, int hi) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, lo, hi));
}

// The stored components as the signed numbers a crafted map may hold.
std::array<std::int64_t, 3> signedColour(const qor::map::xfer::InvisibleLight& l) {
    return {static_cast<std::int32_t>(l.red), static_cast<std::int32_t>(l.green), static_cast<std::int32_t>(l.blue)};
}

} // namespace

int directionIndex(std::int32_t dx, std::int32_t dy) {
    const auto sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
    return 3 * sign(dy) + sign(dx) + 4;
}

OverlayColour lightMarkerColour(const qor::map::xfer::InvisibleLight& light) {
    const auto c = signedColour(light);
    return {clampTo(c[0], 60, 255), clampTo(c[1], 60, 255), clampTo(c[2], 60, 255), 200};
}

OverlayColour lightRingColour(const qor::map::xfer::InvisibleLight& light) {
    const auto c = signedColour(light);
    return {clampTo(c[0], 0, 255), clampTo(c[1], 0, 255), clampTo(c[2], 0, 255), 210};
}

std::array<float, 3> lightMarkerRadii(float zoom) {
    const float s = std::clamp(zoom, 0.6f, 2.0f);
    return {4 * s, 6 * s, 8 * s};
}

std::array<OverlayColour, 2> triggerBoxColours(const qor::map::xfer::Colour& edge) {
    if (edge.red == 0 && edge.green == 0 && edge.blue == 0)
        return {OverlayColour{218, 112, 214, 40}, OverlayColour{218, 112, 214, 200}};
    return {OverlayColour{edge.red, edge.green, edge.blue, 40}, OverlayColour{edge.red, edge.green, edge.blue, 220}};
}

std::array<float, 2> ObjectTools::overlayScreen(std::array<float, 2> world, ImVec2 corner) const {
    const float zoom = editor.zoom > 0 ? editor.zoom : 1;
    const float left = editor.viewCentre[0] - editor.viewSize[0] / (2 * zoom);
    const float top = editor.viewCentre[1] - editor.viewSize[1] / (2 * zoom);
    return {(world[0] - left) * zoom + corner.x, (world[1] - top) * zoom + corner.y};
}

void ObjectTools::drawOverlay(MapEditor& e, ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2>) {
    std::optional<std::array<float, 2>> mouse;
    if (e.ui && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        mouse = e.ui->mouseWorld(e);
    drawObjectOverlay(draw, ImVec2(areaPos[0], areaPos[1]), mouse);
}

void ObjectTools::drawObjectOverlay(ImDrawList* draw, ImVec2 corner, std::optional<std::array<float, 2>> mouse) {
    const auto& layers = editor.settings.layers;
    const float zoom = editor.zoom > 0 ? editor.zoom : 1;
    const auto screen = [&](float x, float y) {
        const auto p = overlayScreen({x, y}, corner);
        return ImVec2(p[0], p[1]);
    };
    const auto col = [](const OverlayColour& c) { return IM_COL32(c.r, c.g, c.b, c.a); };
    if (layers.objects) {
        const float margin = 200;
        const float left = editor.viewCentre[0] - editor.viewSize[0] / (2 * zoom) - margin;
        const float top = editor.viewCentre[1] - editor.viewSize[1] / (2 * zoom) - margin;
        const float right = editor.viewCentre[0] + editor.viewSize[0] / (2 * zoom) + margin;
        const float bottom = editor.viewCentre[1] + editor.viewSize[1] / (2 * zoom) + margin;
        const double frame = static_cast<double>(editor.now()) * 30 / 1000;
        const WorldToScreen toScreen = [&](std::array<float, 2> w) { return overlayScreen(w, corner); };
        for (const auto& [id, object] : editor.document.objects) {
            if (object.carrier != 0)
                continue;
            const float x = object.header.x, y = object.header.y;
            if (!(x >= left && x <= right && y >= top && y <= bottom))
                continue;
            const ImVec2 p = screen(x, y);
            const auto* light = std::get_if<qor::map::xfer::InvisibleLight>(&object.xfer);
            if (light) {
                const ImU32 c = col(lightMarkerColour(*light));
                for (const float r : lightMarkerRadii(zoom))
                    draw->AddCircle(p, r, c, 0, 1.2f);
            }
            if (const auto* trigger = std::get_if<qor::map::xfer::Trigger>(&object.xfer); trigger && layers.triggers) {
                const float a = static_cast<float>(trigger->sizeX) * 0.35355338f;
                const float b = static_cast<float>(trigger->sizeY) * 0.35355338f;
                const ImVec2 corners[4] = {screen(x + b - a, y - a - b), screen(x + a + b, y + a - b),
                                           screen(x + a - b, y + a + b), screen(x - a - b, y + b - a)};
                const auto colours = triggerBoxColours(trigger->edge);
                draw->AddConvexPolyFilled(corners, 4, col(colours[0]));
                draw->AddPolyline(corners, 4, col(colours[1]), ImDrawFlags_Closed, 1.5f);
            }
            if (light && layers.lightRings) {
                const OverlayColour ring = lightRingColour(*light);
                if (const auto cone = lightConeAt(editor.document, editor.context.things, object, frame))
                    drawLightCone(draw, toScreen, *cone,
                                  (std::uint32_t{ring.r} << 16) | (std::uint32_t{ring.g} << 8) | ring.b, false, {x, y},
                                  static_cast<float>(light->radius));
                else
                    draw->AddCircle(p, std::max(2.0f, static_cast<float>(light->radius) * zoom), col(ring), 0, 1.5f);
                draw->AddCircleFilled(p, 3, col(ring));
            }
            if (layers.facing)
                if (const auto turned = object.facing()) {
                    const int kind = object.facingKind();
                    if (kind == 1 || kind == 3) {
                        const float length = kind == 1 ? 20.0f : 80.0f;
                        const ImU32 c = kind == 1 ? IM_COL32(205, 140, 70, 230) : IM_COL32(190, 120, 255, 220);
                        const float r = static_cast<float>(*turned) * degrees;
                        const ImVec2 end = screen(x + std::cos(r) * length, y + std::sin(r) * length);
                        draw->AddLine(p, end, c, 2);
                        draw->AddCircleFilled(end, 3, c);
                    }
                }
        }
    }
    if (editor.tool != MapEditor::Tool::Object || !mouse)
        return;
    if (toolMode == 1) {
        draw->AddCircle(screen((*mouse)[0], (*mouse)[1]), scatter.radius * zoom, IM_COL32(255, 230, 120, 170), 0, 1.5f);
        return;
    }
    const qor::mapedit::WorldPoint point = placementPoint((*mouse)[0], (*mouse)[1]);
    const ImVec2 p = screen(point.x, point.y);
    const ImU32 cross = IM_COL32(255, 230, 120, 220);
    draw->AddLine(ImVec2(p.x - 6, p.y), ImVec2(p.x + 6, p.y), cross, 1.5f);
    draw->AddLine(ImVec2(p.x, p.y - 6), ImVec2(p.x, p.y + 6), cross, 1.5f);
    const bool prefabArmed = armedPrefab >= 0 && static_cast<std::size_t>(armedPrefab) < prefabs.size();
    const std::string label = prefabArmed        ? "prefab " + prefabs[static_cast<std::size_t>(armedPrefab)].name
                              : randomFromFolder ? "random from " + browserFolder
                                                 : selectedType;
    if (label.empty())
        return;
    if (armedPrefab < 0)
        if (const auto* entry = palette.find(selectedType); entry && entry->xfer != "DefaultXfer") {
            const float r = facing * degrees;
            draw->AddLine(p, ImVec2(p.x + std::cos(r) * 18, p.y + std::sin(r) * 18), IM_COL32(255, 230, 90, 230), 2);
        }
    draw->AddText(ImVec2(p.x + 8, p.y + 6), IM_COL32(255, 240, 180, 230), label.c_str());
}

} // namespace qorsdl
