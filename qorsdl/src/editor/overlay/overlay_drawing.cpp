#include "qorsdl/src/editor/overlay/overlay_drawing.h"

#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"
#include "qorsdl/src/lighting/light_grid.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

ImVec2 vec(std::array<float, 2> p) {
    return ImVec2(p[0], p[1]);
}

bool finite(std::array<float, 2> p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

std::uint32_t withAlpha(std::uint32_t rgb, std::uint32_t alpha) {
    return (rgb & 0x00FFFFFFu) | (alpha << 24);
}

// The keys that count, as the game takes them: as many from the front as
// there are keys that are not blank.
template <typename Key, typename Blank>
std::size_t countedKeys(const std::array<Key, 16>& keys, Blank blank) {
    std::size_t n = 0;
    for (const Key& k : keys)
        n += blank(k) ? 0 : 1;
    return n;
}

std::uint8_t clampByte(std::uint32_t v) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(v), 0, 255));
}

float cross(std::array<float, 2> o, std::array<float, 2> a, std::array<float, 2> b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

} // namespace

void drawArrow(ImDrawList* draw, std::uint32_t colour, std::array<float, 2> a, std::array<float, 2> b,
               float thickness) {
    if (!finite(a) || !finite(b) || !std::isfinite(thickness))
        return;
    draw->AddLine(vec(a), vec(b), colour, thickness);
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 16))
        return;
    const float ux = dx / length, uy = dy / length;
    const ImVec2 tip(b[0] - ux * 6, b[1] - uy * 6);
    const float bx = b[0] - ux * 15, by = b[1] - uy * 15;
    draw->AddTriangleFilled(tip, ImVec2(bx - uy * 4.5f, by + ux * 4.5f), ImVec2(bx + uy * 4.5f, by - ux * 4.5f),
                            colour);
}

ConeCorners coneCorners(std::uint32_t packed, std::array<float, 2> apex, float reach) {
    const auto direction = static_cast<std::uint16_t>(packed & 0xFFFF);
    const auto half = static_cast<std::uint16_t>(packed >> 16);
    const auto far = [&](std::uint16_t angle) {
        return std::array<float, 2>{apex[0] + static_cast<float>(cos16(angle) / 65536.0 * reach),
                                    apex[1] + static_cast<float>(sin16(angle) / 65536.0 * reach)};
    };
    return {apex, far(direction), far(static_cast<std::uint16_t>(direction + half)),
            far(static_cast<std::uint16_t>(direction - half))};
}

std::array<std::uint8_t, 3> lightColourAt(const qor::map::xfer::InvisibleLight& light, double t) {
    const std::size_t n =
        countedKeys(light.colorKeys, [](const auto& c) { return c.red == 0 && c.green == 0 && c.blue == 0; });
    const KeyTiming k = keyTiming(static_cast<int>(n), light.colorStep, (light.anim & 1) != 0, t);
    if (!k.valid)
        return {clampByte(light.red), clampByte(light.green), clampByte(light.blue)};
    const auto& a = light.colorKeys[static_cast<std::size_t>(k.current)];
    const auto& b = light.colorKeys[static_cast<std::size_t>(k.next)];
    const auto blend = [&](std::uint8_t x, std::uint8_t y) {
        const float v = lerpKey(x, y, light.colorStep, k.frames);
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    };
    return {blend(a.red, b.red), blend(a.green, b.green), blend(a.blue, b.blue)};
}

float lightIntensityAt(const qor::map::xfer::InvisibleLight& light, double t) {
    const std::size_t n = countedKeys(light.intensityKeys, [](std::uint8_t v) { return v == 0; });
    const KeyTiming k = keyTiming(static_cast<int>(n), light.intensityStep, (light.anim & 4) != 0, t);
    if (!k.valid)
        return light.intensity;
    return lerpKey(light.intensityKeys[static_cast<std::size_t>(k.current)],
                   light.intensityKeys[static_cast<std::size_t>(k.next)], light.intensityStep, k.frames);
}

float lightReach(float intensity) {
    const float i = std::fabs(intensity);
    if (!std::isfinite(i) || i <= 1)
        return 0;
    const float f = i > 31 ? 8.0f : (4 + i) / 5 + 1;
    return std::sqrt(f * i * i / 0.961f);
}

std::optional<LightCone> lightConeAt(const qor::mapedit::MapDocument& doc, const qor::things::ThingDb* things,
                                     const qor::mapedit::DocObject& object, double t) {
    const auto* light = std::get_if<qor::map::xfer::InvisibleLight>(&object.xfer);
    if (!light)
        return std::nullopt;
    MapLight anim(*light);
    if ((light->anim & MapLight::aimsAtTarget) != 0 && things) {
        static const std::uint32_t wanted = qor::things::classBitsFromText("IMMOBILE + CLIENT_PERSIST");
        for (const auto& [id, o] : doc.objects) {
            if (o.carrier != 0 || o.header.extent != light->target)
                continue;
            const qor::things::ThingType* type = things->find(o.typeName);
            if (!type || (type->classBits() & wanted) == 0)
                continue;
            anim.hasTarget = true;
            anim.targetX = o.header.x;
            anim.targetY = o.header.y;
            break;
        }
    }
    return anim.coneAt(t, 30, object.header.x, object.header.y);
}

void drawLightCone(ImDrawList* draw, const WorldToScreen& toScreen, const LightCone& cone, std::uint32_t rgb, bool fill,
                   std::array<float, 2> position, float reach) {
    if (!finite(position) || !std::isfinite(reach))
        return;
    const ConeCorners w =
        coneCorners(static_cast<std::uint32_t>(cone.direction) | (static_cast<std::uint32_t>(cone.penumbra) << 16),
                    position, reach);
    const auto apex = toScreen(w.apex), tip = toScreen(w.tip), plus = toScreen(w.plus), minus = toScreen(w.minus);
    if (!finite(apex) || !finite(tip) || !finite(plus) || !finite(minus))
        return;
    // A half-width strictly between 0 and half a turn turns both triangles
    // one way; a degenerate cone shows only its centre line.
    const bool plusTurns = cross(apex, plus, tip) < 0;
    const bool minusTurns = cross(apex, tip, minus) < 0;
    if (fill) {
        if (plusTurns)
            draw->AddTriangleFilled(vec(apex), vec(tip), vec(plus), withAlpha(rgb, 45));
        if (minusTurns)
            draw->AddTriangleFilled(vec(apex), vec(tip), vec(minus), withAlpha(rgb, 45));
    }
    if (plusTurns && minusTurns) {
        const ImVec2 outline[4] = {vec(apex), vec(plus), vec(tip), vec(minus)};
        draw->AddPolyline(outline, 4, withAlpha(rgb, 220), ImDrawFlags_Closed, 1.5f);
    }
    draw->AddLine(vec(apex), vec(tip), withAlpha(rgb, 128), 1.0f);
}

} // namespace qorsdl
