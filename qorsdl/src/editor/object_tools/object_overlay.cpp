// What the object tools draw over the map: light markers, trigger and plate
// boxes, light rings and cones, door and sentry arrows, the brush circle and
// the placement cross with its label.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/overlay/overlay_drawing.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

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

// One shape as Dear ImGui draws it at the origin in opaque white, stamped at
// many points in other colours: the same triangles the draw list would make
// for each copy, without working its outline and fringe out again. A
// thousand light markers cost a copy each instead of three strokes.
class Stamp {
public:
    explicit Stamp(const ImDrawList* like) : list(like->_Data) {
        list._ResetForNewFrame();
        list.Flags = like->Flags;
        list._FringeScale = like->_FringeScale;
        list.PushClipRectFullScreen();
    }
    Stamp(const Stamp&) = delete;
    Stamp& operator=(const Stamp&) = delete;

    ImDrawList& shape() { return list; }

    void put(ImDrawList* draw, ImVec2 at, ImU32 colour) const {
        const int vertices = list.VtxBuffer.Size, indices = list.IdxBuffer.Size;
        if (vertices == 0)
            return;
        draw->PrimReserve(indices, vertices);
        const auto base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
        // The fringe's vertices are the colour with no alpha: the shape's
        // opaque vertices keep the colour's alpha, the others none.
        const ImU32 clear = colour & ~IM_COL32_A_MASK, alpha = colour & IM_COL32_A_MASK;
        const ImDrawVert* __restrict from = list.VtxBuffer.Data;
        ImDrawVert* __restrict out = draw->_VtxWritePtr;
        for (int i = 0; i < vertices; ++i) {
            out[i].pos = ImVec2(from[i].pos.x + at.x, from[i].pos.y + at.y);
            out[i].uv = from[i].uv;
            out[i].col = clear | (from[i].col & alpha);
        }
        const ImDrawIdx* __restrict fromIdx = list.IdxBuffer.Data;
        ImDrawIdx* __restrict idx = draw->_IdxWritePtr;
        int i = 0;
        if constexpr (sizeof(ImDrawIdx) == 2)
            // Four indices at a time in one word: no lane carries into the
            // next while every index stays below 65,536.
            if (draw->_VtxCurrentIdx + static_cast<unsigned int>(vertices) <= 0x10000) {
                const std::uint64_t add = 0x0001000100010001ull * base;
                for (; i + 4 <= indices; i += 4) {
                    std::uint64_t word;
                    std::memcpy(&word, fromIdx + i, sizeof word);
                    word += add;
                    std::memcpy(idx + i, &word, sizeof word);
                }
            }
        for (; i < indices; ++i)
            idx[i] = static_cast<ImDrawIdx>(base + fromIdx[i]);
        draw->_VtxWritePtr = out + vertices;
        draw->_IdxWritePtr = idx + indices;
        draw->_VtxCurrentIdx += static_cast<unsigned int>(vertices);
    }

private:
    ImDrawList list;
};

// The Map panel's visible rectangle, for skipping what would fall wholly
// outside it.
struct Visible {
    ImVec2 min, max;
    // Whether a square of half-side `extent` round `p` meets the rectangle;
    // never for a point that is not a number.
    bool meets(ImVec2 p, float extent) const {
        return p.x + extent >= min.x && p.x - extent <= max.x && p.y + extent >= min.y && p.y - extent <= max.y;
    }
    // Whether a ring of this radius and stroke shows: it meets the rectangle
    // and does not enclose it whole.
    bool showsRing(ImVec2 p, float radius, float stroke) const {
        if (!meets(p, radius + stroke))
            return false;
        const float dx = std::max(std::abs(p.x - min.x), std::abs(p.x - max.x));
        const float dy = std::max(std::abs(p.y - min.y), std::abs(p.y - max.y));
        const float inner = radius - stroke;
        return inner <= 0 || dx * dx + dy * dy >= inner * inner;
    }
};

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
        const Visible visible{draw->GetClipRectMin(), draw->GetClipRectMax()};
        const double frame = static_cast<double>(editor.now()) * 30 / 1000;
        const WorldToScreen toScreen = [&](std::array<float, 2> w) { return overlayScreen(w, corner); };
        const auto radii = lightMarkerRadii(zoom);
        // How far a stroke's width and fringe reach past its line.
        constexpr float fringe = 2;
        // Made on the first light that needs them; rings by their on-screen
        // radius, as lights of one map tend to share a few reaches.
        std::unique_ptr<Stamp> marker, dot;
        struct RingStamp {
            float radius;
            std::unique_ptr<Stamp> stamp;
        };
        std::vector<RingStamp> rings;
        constexpr std::size_t mostRingStamps = 16;
        constexpr float largestStampedRing = 400;
        for (const auto& [id, object] : editor.document.objects) {
            if (object.carrier != 0)
                continue;
            const float x = object.header.x, y = object.header.y;
            const ImVec2 p = screen(x, y);
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            const auto* light = std::get_if<qor::map::xfer::InvisibleLight>(&object.xfer);
            if (light && visible.meets(p, radii[2] + fringe)) {
                if (!marker) {
                    marker = std::make_unique<Stamp>(draw);
                    for (const float r : radii)
                        marker->shape().AddCircle(ImVec2(0, 0), r, IM_COL32_WHITE, 0, 1.2f);
                }
                marker->put(draw, p, col(lightMarkerColour(*light)));
            }
            if (const auto* trigger = std::get_if<qor::map::xfer::Trigger>(&object.xfer); trigger && layers.triggers) {
                const float a = static_cast<float>(trigger->sizeX) * 0.35355338f;
                const float b = static_cast<float>(trigger->sizeY) * 0.35355338f;
                if (visible.meets(p, (std::abs(a) + std::abs(b)) * zoom + fringe)) {
                    const ImVec2 corners[4] = {screen(x + b - a, y - a - b), screen(x + a + b, y + a - b),
                                               screen(x + a - b, y + a + b), screen(x - a - b, y + b - a)};
                    const auto colours = triggerBoxColours(trigger->edge);
                    draw->AddConvexPolyFilled(corners, 4, col(colours[0]));
                    draw->AddPolyline(corners, 4, col(colours[1]), ImDrawFlags_Closed, 1.5f);
                }
            }
            if (light && layers.lightRings) {
                const OverlayColour ring = lightRingColour(*light);
                const float reach = static_cast<float>(light->radius);
                const float radius = std::max(2.0f, reach * zoom);
                if (visible.meets(p, radius + fringe)) {
                    // A light without a cone shines all round: its ring.
                    if (const auto cone = lightConeAt(editor.document, editor.context.things, object, frame);
                        cone && cone->valid)
                        drawLightCone(draw, toScreen, *cone,
                                      (std::uint32_t{ring.r} << 16) | (std::uint32_t{ring.g} << 8) | ring.b, false,
                                      {x, y}, reach);
                    else if (visible.showsRing(p, radius, fringe)) {
                        auto stamped = std::find_if(rings.begin(), rings.end(),
                                                    [&](const RingStamp& s) { return s.radius == radius; });
                        if (stamped == rings.end() && rings.size() < mostRingStamps && radius <= largestStampedRing) {
                            rings.push_back({radius, std::make_unique<Stamp>(draw)});
                            rings.back().stamp->shape().AddCircle(ImVec2(0, 0), radius, IM_COL32_WHITE, 0, 1.5f);
                            stamped = rings.end() - 1;
                        }
                        if (stamped != rings.end())
                            stamped->stamp->put(draw, p, col(ring));
                        else
                            draw->AddCircle(p, radius, col(ring), 0, 1.5f);
                    }
                    if (visible.meets(p, 3 + fringe)) {
                        if (!dot) {
                            dot = std::make_unique<Stamp>(draw);
                            dot->shape().AddCircleFilled(ImVec2(0, 0), 3, IM_COL32_WHITE);
                        }
                        dot->put(draw, p, col(ring));
                    }
                }
            }
            if (layers.facing)
                if (const auto turned = object.facing()) {
                    const int kind = object.facingKind();
                    if (kind == 1 || kind == 3) {
                        const float length = kind == 1 ? 20.0f : 80.0f;
                        if (!visible.meets(p, length * zoom + fringe + 3))
                            continue;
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
