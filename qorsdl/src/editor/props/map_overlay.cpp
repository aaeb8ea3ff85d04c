// The panel's drawing over the map: where records point (partners, mover
// paths, holes, exits, glyphs, light targets), the selected lights' reach
// and cones and sentries' sweeps as they animate, and the gizmo.

#include "qorsdl/src/editor/props/property_panel.h"

#include "mapedit/selection/selection_queries.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_fixtures.h"
#include "qorsdl/src/editor/overlay/overlay_drawing.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace qorsdl {

using qor::mapedit::DocObject;

namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return IM_COL32(r, g, b, 0);
}

std::uint32_t alpha(std::uint32_t colour, std::uint32_t a) {
    return (colour & 0x00FFFFFFu) | (a << 24);
}

bool finite(std::array<float, 2> p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

ImVec2 vec(std::array<float, 2> p) {
    return ImVec2(p[0], p[1]);
}

// Whether the links layer draws anything from this record: a partner, a
// path, a fall, a return point or a target.
bool pointsSomewhere(const DocObject& o) {
    namespace x = qor::map::xfer;
    return std::holds_alternative<x::Transporter>(o.xfer) || std::holds_alternative<x::Elevator>(o.xfer) ||
           std::holds_alternative<x::ElevatorShaft>(o.xfer) || std::holds_alternative<x::Mover>(o.xfer) ||
           std::holds_alternative<x::InvisibleLight>(o.xfer) || std::holds_alternative<x::Hole>(o.xfer) ||
           std::holds_alternative<x::Exit>(o.xfer) || std::holds_alternative<x::Glyph>(o.xfer);
}

} // namespace

const PropertyPanel::LinkIndex& PropertyPanel::linksOf(const MapEditor& e) {
    const std::array<std::uint64_t, 2> mark{e.documentGeneration, e.history.revision};
    if (linkIndex.mark == mark)
        return linkIndex;
    linkIndex.mark = mark;
    linkIndex.byExtent.clear();
    linkIndex.waypoints.clear();
    linkIndex.pointing.clear();
    // The first object of an extent is its partner.
    for (const auto& [id, o] : e.document.objects)
        if (o.carrier == 0) {
            linkIndex.byExtent.emplace(o.header.extent, id);
            if (pointsSomewhere(o))
                linkIndex.pointing.push_back(id);
        }
    const auto& list = e.document.wayPoints.waypoints;
    for (std::size_t i = 0; i < list.size(); ++i)
        linkIndex.waypoints.emplace(list[i].id, i);
    return linkIndex;
}

const PropertyPanel::SelectionSummary& PropertyPanel::summaryOf(const MapEditor& e) {
    const std::array<std::uint64_t, 2> mark{e.documentGeneration, e.history.revision};
    SelectionSummary& s = selectionSummary;
    if (s.mark == mark && s.stamp == e.selection.stamp)
        return s;
    s.mark = mark;
    s.stamp.share(e.selection.stamp);
    s.lightsAndSentries.clear();
    s.ring = false;
    s.bounds = qor::mapedit::selectionBounds(e.document, e.selection);
    for (std::uint32_t id : e.selection.objects)
        if (const auto it = e.document.objects.find(id); it != e.document.objects.end()) {
            const auto& x = it->second.xfer;
            if (std::holds_alternative<qor::map::xfer::InvisibleLight>(x) ||
                std::holds_alternative<qor::map::xfer::Sentry>(x))
                s.lightsAndSentries.push_back(id);
            if (std::holds_alternative<qor::map::xfer::Door>(x) || std::holds_alternative<qor::map::xfer::Monster>(x) ||
                std::holds_alternative<qor::map::xfer::Npc>(x) || std::holds_alternative<qor::map::xfer::Sentry>(x))
                s.ring = true;
        }
    return s;
}

void PropertyPanel::drawOverlay(MapEditor& e, ImDrawList* draw, std::array<float, 2> areaPos,
                                std::array<float, 2> areaSize) {
    const float z = e.zoom;
    const std::array<float, 2> centre = e.viewCentre;
    const WorldToScreen toScreen = [&](std::array<float, 2> p) {
        return std::array<float, 2>{areaPos[0] + (p[0] - centre[0]) * z + areaSize[0] / 2,
                                    areaPos[1] + (p[1] - centre[1]) * z + areaSize[1] / 2};
    };
    const double t = std::floor(static_cast<double>(e.now()) * 15 / 500);
    const auto& objects = e.document.objects;
    const auto& selected = e.selection.objects;

    // Layer 1: links.
    if (e.settings.layers.links && e.settings.layers.objects) {
        const LinkIndex& links = linksOf(e);
        const auto& list = e.document.wayPoints.waypoints;
        // A partner's object and a waypoint, found through the index and
        // checked against the document as it is.
        const auto placed = [&](std::uint32_t extent) -> std::pair<std::uint32_t, const DocObject*> {
            const auto at = links.byExtent.find(extent);
            if (at == links.byExtent.end())
                return {0, nullptr};
            const auto o = objects.find(at->second);
            if (o == objects.end() || o->second.carrier != 0 || o->second.header.extent != extent)
                return {0, nullptr};
            return {o->first, &o->second};
        };
        const auto waypointOf = [&](std::uint32_t id) -> const qor::map::Waypoint* {
            const auto at = links.waypoints.find(id);
            return at == links.waypoints.end() || at->second >= list.size() || list[at->second].id != id
                       ? nullptr
                       : &list[at->second];
        };
        for (const std::uint32_t id : links.pointing) {
            const auto found = objects.find(id);
            if (found == objects.end() || found->second.carrier != 0)
                continue;
            const DocObject& o = found->second;
            const std::array<float, 2> world{o.header.x, o.header.y};
            if (!finite(world))
                continue;
            const auto p = toScreen(world);
            const bool isSelected = selected.contains(id);
            const auto partner = [&](std::uint32_t extent, std::uint32_t colour) {
                if (extent == 0)
                    return;
                const auto [toId, to] = placed(extent);
                if (!to)
                    return;
                const std::array<float, 2> other{to->header.x, to->header.y};
                if (!finite(other))
                    return;
                const bool lit = isSelected || selected.contains(toId);
                drawArrow(draw, alpha(colour, lit ? 255 : 150), p, toScreen(other), lit ? 2.5f : 1.5f);
            };
            if (const auto* tr = std::get_if<qor::map::xfer::Transporter>(&o.xfer)) {
                partner(tr->target, rgb(190, 120, 255));
            } else if (const auto* el = std::get_if<qor::map::xfer::Elevator>(&o.xfer)) {
                partner(el->link, rgb(120, 200, 255));
            } else if (const auto* sh = std::get_if<qor::map::xfer::ElevatorShaft>(&o.xfer)) {
                partner(sh->link, rgb(120, 200, 255));
            } else if (const auto* mv = std::get_if<qor::map::xfer::Mover>(&o.xfer)) {
                partner(mv->carries, rgb(255, 170, 80));
                if (const qor::map::Waypoint* first = waypointOf(mv->waypoint)) {
                    const bool lit = isSelected || e.selection.waypoints.contains(mv->waypoint);
                    const std::uint32_t colour = IM_COL32(255, 200, 80, lit ? 220 : 110);
                    const float thick = lit ? 2.0f : 1.0f;
                    std::set<std::uint32_t> seen;
                    std::array<float, 2> from = p;
                    const qor::map::Waypoint* w = first;
                    // A waypoint coming round again ends the path after the
                    // segment that closes the loop.
                    for (int segments = 0; w && segments < 64; ++segments) {
                        const std::array<float, 2> at{w->x, w->y};
                        if (!finite(at))
                            break;
                        const auto to = toScreen(at);
                        drawArrow(draw, colour, from, to, thick);
                        if (!seen.insert(w->id).second || w->links.empty())
                            break;
                        from = to;
                        w = waypointOf(w->links.front().target);
                    }
                }
            } else if (const auto* li = std::get_if<qor::map::xfer::InvisibleLight>(&o.xfer)) {
                partner(li->target, rgb(255, 240, 150));
            } else if (const auto* ho = std::get_if<qor::map::xfer::Hole>(&o.xfer)) {
                if (ho->fallX != 0 || ho->fallY != 0) {
                    const std::uint32_t c = alpha(rgb(200, 160, 110), isSelected ? 255 : 150);
                    const auto d = toScreen({static_cast<float>(ho->fallX), static_cast<float>(ho->fallY)});
                    drawArrow(draw, c, p, d, 1.5f);
                    draw->AddCircle(vec(d), 5, c, 0, 1);
                }
            } else if (const auto* ex = std::get_if<qor::map::xfer::Exit>(&o.xfer)) {
                if (isSelected && (ex->pointX != 0 || ex->pointY != 0) && finite({ex->pointX, ex->pointY})) {
                    const std::uint32_t c = IM_COL32(120, 255, 200, 255);
                    const auto d = toScreen({ex->pointX, ex->pointY});
                    drawArrow(draw, c, p, d, 1.5f);
                    draw->AddText(ImVec2(d[0] + 5, d[1] - 7), c, "return point");
                }
            } else if (const auto* gl = std::get_if<qor::map::xfer::Glyph>(&o.xfer)) {
                if ((gl->targetX != 0 || gl->targetY != 0) && finite({gl->targetX, gl->targetY})) {
                    const std::uint32_t c = alpha(rgb(255, 90, 90), isSelected ? 255 : 150);
                    const auto d = toScreen({gl->targetX, gl->targetY});
                    drawArrow(draw, c, p, d, 1.5f);
                    draw->AddCircle(vec(d), 4, c, 0, 1);
                }
            }
        }
    }

    // Layer 2: the selected lights and sentries.
    const SelectionSummary& summary = summaryOf(e);
    for (std::uint32_t id : summary.lightsAndSentries) {
        const auto it = objects.find(id);
        if (it == objects.end())
            continue;
        const DocObject& o = it->second;
        const std::array<float, 2> world{o.header.x, o.header.y};
        if (!finite(world))
            continue;
        const auto p = toScreen(world);
        if (const auto* li = std::get_if<qor::map::xfer::InvisibleLight>(&o.xfer)) {
            const auto c = lightColourAt(*li, t);
            const float intensity = lightIntensityAt(*li, t);
            if (!std::isfinite(intensity))
                continue;
            const float reach = lightReach(intensity);
            const float radius = reach * z;
            if (!std::isfinite(radius))
                continue;
            const std::uint32_t colour = rgb(c[0], c[1], c[2]);
            const auto cone = lightConeAt(e.document, fieldContext.things, o, t);
            if (cone && cone->valid) {
                draw->AddCircle(vec(p), radius, alpha(colour, 70), 0, 1);
                drawLightCone(draw, toScreen, *cone, colour, true, world, reach);
            } else {
                draw->AddCircleFilled(vec(p), radius, alpha(colour, li->anti != 0 ? 30 : 45));
                draw->AddCircle(vec(p), radius, alpha(colour, 200), 0, 1.5f);
            }
        } else if (const auto* se = std::get_if<qor::map::xfer::Sentry>(&o.xfer)) {
            if (!std::isfinite(se->angle) || !std::isfinite(se->speed))
                continue;
            const float length = 80 * z;
            const auto ray = [&](double a, std::uint32_t colour, float thick) {
                const ImVec2 end(p[0] + static_cast<float>(std::cos(a)) * length,
                                 p[1] + static_cast<float>(std::sin(a)) * length);
                draw->AddLine(vec(p), end, colour, thick);
            };
            ray(se->angle, IM_COL32(255, 80, 200, 220), 2);
            ray(se->angle + se->speed * std::fmod(t, 100000.0), IM_COL32(255, 80, 200, 90), 1.5f);
        }
    }

    // Layer 3: the gizmo.
    gizmoShown = false;
    if (e.tool != MapEditor::Tool::Select || e.selection.empty() || e.pickRequest)
        return;
    const auto& bounds = summary.bounds;
    if (!bounds)
        return;
    gizmoShown = true;
    gizmoRingShown = summary.ring;
    gizmoCentre = {(bounds->minX + bounds->maxX) / 2, (bounds->minY + bounds->maxY) / 2};
    std::array<float, 2> at = gizmoCentre;
    if (gizmoMode != 0 && !e.previewShown)
        at = {at[0] + gizmoOffset[0], at[1] + gizmoOffset[1]};
    if (!finite(at))
        return;
    const auto c = toScreen(at);
    const float s = scale();
    const float k = 52 * s * 0.70710677f;
    const std::uint32_t active = IM_COL32(255, 240, 120, 255);
    drawArrow(draw, gizmoMode == 1 ? active : IM_COL32(240, 90, 90, 255), c, {c[0] + k, c[1] + k}, 3);
    drawArrow(draw, gizmoMode == 2 ? active : IM_COL32(90, 200, 90, 255), c, {c[0] + k, c[1] - k}, 3);
    draw->AddRectFilled(ImVec2(c[0] - 6 * s, c[1] - 6 * s), ImVec2(c[0] + 6 * s, c[1] + 6 * s),
                        gizmoMode == 3 ? active : IM_COL32(220, 220, 240, 200));
    const float R = 74 * s;
    if (gizmoRingShown)
        draw->AddCircle(vec(c), R, gizmoMode == 4 ? active : IM_COL32(120, 170, 255, 200), 64, 2.5f);
    if (gizmoMode == 4) {
        char text[32];
        std::snprintf(text, sizeof text, "%+.0f deg", gizmoTurn);
        draw->AddText(ImVec2(c[0] + R + 6, c[1] - 8), active, text);
        const float b = std::atan2(gizmoPress[1] - gizmoCentre[1], gizmoPress[0] - gizmoCentre[0]);
        const auto line = [&](float a, std::uint32_t colour, float thick) {
            draw->AddLine(vec(c), ImVec2(c[0] + std::cos(a) * R, c[1] + std::sin(a) * R), colour, thick);
        };
        line(b, IM_COL32(255, 240, 120, 120), 1.5f);
        line(b + gizmoTurn * 3.1415927f / 180, active, 2);
    }
}

} // namespace qorsdl
