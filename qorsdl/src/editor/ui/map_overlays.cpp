// Everything drawn over the map image: the grid, the schematic marks, the
// object annotations, other editors' locks, the selection, the hovered
// pick, the attention ring, the prompts and the tools' overlays.

#include "qorsdl/src/editor/ui/editor_window.h"

#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/grid/grid_geometry.h"
#include "mapedit/selection/region.h"
#include "mapedit/selection/selection_queries.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor {

using qor::mapedit::memberColour;
namespace {

ImVec2 vec(std::array<float, 2> p) {
    return ImVec2(p[0], p[1]);
}

bool onMap(const std::array<float, 4>& seen, float x, float y) {
    return x >= seen[0] - 60 && x <= seen[2] + 60 && y >= seen[1] - 60 && y <= seen[3] + 60;
}

// A box's outline as four bars of whole pixels inside it: filled, where a
// stroked box is eight triangles for the software renderer to walk, and
// thousands of selected walls are outlined each frame.
void outlineBox(ImDrawList* draw, ImVec2 a, ImVec2 b, ImU32 colour, float thickness) {
    const float x0 = std::floor(a.x + 0.5f), y0 = std::floor(a.y + 0.5f);
    const float x1 = std::floor(b.x + 0.5f), y1 = std::floor(b.y + 0.5f);
    const float w = std::max(1.0f, std::round(thickness));
    if (x1 - x0 <= 2 * w || y1 - y0 <= 2 * w) {
        draw->AddRectFilled(ImVec2(x0, y0), ImVec2(std::max(x1, x0 + 1), std::max(y1, y0 + 1)), colour);
        return;
    }
    draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y0 + w), colour);
    draw->AddRectFilled(ImVec2(x0, y1 - w), ImVec2(x1, y1), colour);
    draw->AddRectFilled(ImVec2(x0, y0 + w), ImVec2(x0 + w, y1 - w), colour);
    draw->AddRectFilled(ImVec2(x1 - w, y0 + w), ImVec2(x1, y1 - w), colour);
}

void drawGrid(ImDrawList* draw, const ViewTransform& t, int mode) {
    const ImU32 colour = IM_COL32(255, 255, 255, 26);
    const auto seen = t.visibleWorld();
    const float minX = seen[0], minY = seen[1], maxX = seen[2], maxY = seen[3];
    auto line = [&](float ax, float ay, float bx, float by) {
        draw->AddLine(vec(t.worldToScreen({ax, ay})), vec(t.worldToScreen({bx, by})), colour, 1);
    };
    if (mode == 1) {
        // Whole pixels filled, not lines: a line across the panel is two
        // long, thin triangles for the software renderer to walk row by
        // row, a filled column a copy of one colour.
        float step = 23;
        while (step * t.zoom < 6)
            step *= 2;
        const std::array<float, 2> top = t.worldToScreen({minX, minY}), bottom = t.worldToScreen({maxX, maxY});
        for (float x = std::floor(minX / step) * step; x <= maxX; x += step) {
            const float at = std::floor(t.worldToScreen({x, minY})[0]);
            draw->AddRectFilled(ImVec2(at, top[1]), ImVec2(at + 1, bottom[1]), colour);
        }
        for (float y = std::floor(minY / step) * step; y <= maxY; y += step) {
            const float at = std::floor(t.worldToScreen({minX, y})[1]);
            draw->AddRectFilled(ImVec2(top[0], at), ImVec2(bottom[0], at + 1), colour);
        }
    } else if (mode == 2) {
        float step = 46;
        while (step * t.zoom < 8)
            step *= 2;
        for (float c = 24 + std::floor((minX + minY - 24) / step) * step; c <= maxX + maxY; c += step)
            line(c - maxY, maxY, c - minY, minY);
        for (float d = std::floor((minX - maxY) / step) * step; d <= maxX - minY; d += step)
            line(maxY + d, maxY, minY + d, minY);
    }
}

} // namespace

void EditorWindow::drawOverlays(ImDrawList* draw, ImVec2 pos, ImVec2 size) {
    MapEditor& e = editor_;
    const Layers& layers = e.settings.layers;
    const ViewTransform t = drawing.transform();
    const auto seen = t.visibleWorld();
    const auto& doc = e.document;
    const std::array<float, 2> areaPos{pos.x, pos.y}, areaSize{size.x, size.y};
    draw->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), true);

    drawGrid(draw, t, layers.grid);

    if (layers.schematic) {
        for (const auto& [cell, wall] : doc.walls) {
            const float x = 23.0f * cell.x, y = 23.0f * cell.y;
            if (!onMap(seen, x, y))
                continue;
            const auto state = doc.wallAt(cell);
            ImU32 colour = IM_COL32(200, 200, 200, 80);
            if (state && state->hasSecret)
                colour = IM_COL32(80, 140, 255, 110);
            else if (state && state->destructable)
                colour = IM_COL32(255, 90, 70, 110);
            else if (state && state->window)
                colour = IM_COL32(90, 230, 230, 110);
            draw->AddRectFilled(vec(t.worldToScreen({x, y})), vec(t.worldToScreen({x + 23, y + 23})), colour);
        }
        for (const auto& [id, object] : doc.objects)
            if (object.carrier == 0 && onMap(seen, object.header.x, object.header.y))
                draw->AddCircleFilled(vec(t.worldToScreen({object.header.x, object.header.y})),
                                      std::max(4 * t.zoom, 2.5f), IM_COL32(255, 230, 120, 140));
    }

    if (e.markerTools && (layers.polygons || e.tool == MapEditor::Tool::Polygon || !e.selection.polygons.empty() ||
                          e.markerTools->listsPolygons(e)))
        e.markerTools->drawPolygons(e, draw, areaPos);
    if (e.markerTools && layers.waypoints)
        e.markerTools->drawWaypoints(e, draw, areaPos, areaSize);

    const bool annotate = layers.objects && (layers.extents != 0 || layers.facing || layers.labelTypes ||
                                             layers.labelScriptNames || layers.labelExtents || layers.markDisabled);
    if (annotate)
        for (const auto& [id, object] : doc.objects) {
            if (object.carrier != 0 || !onMap(seen, object.header.x, object.header.y))
                continue;
            const ImVec2 p = vec(t.worldToScreen({object.header.x, object.header.y}));
            const auto& details = object.header.details;
            if (layers.extents != 0) {
                const ObjectShape& shape = drawing.objectShape(object.typeName);
                const bool collides = details ? (details->flags & 0x40u) == 0 : shape.collides;
                if (collides || layers.extents == 2) {
                    const ImU32 colour = collides ? IM_COL32(255, 120, 60, 200) : IM_COL32(160, 160, 160, 160);
                    const float rise = layers.extents3d && shape.hasTop && shape.top > 0 ? shape.top * t.zoom : 0;
                    if (shape.circle && shape.hasFirst) {
                        const float r = shape.first * t.zoom;
                        draw->AddCircle(p, r, colour, 0, 1.5f);
                        if (rise > 0) {
                            draw->AddCircle(ImVec2(p.x, p.y - rise), r, colour, 0, 1);
                            draw->AddLine(ImVec2(p.x - r, p.y), ImVec2(p.x - r, p.y - rise), colour, 1);
                            draw->AddLine(ImVec2(p.x + r, p.y), ImVec2(p.x + r, p.y - rise), colour, 1);
                        }
                    } else if (shape.box && shape.hasFirst && shape.hasSecond) {
                        const float a = 0.35355338f * shape.first, b = 0.35355338f * shape.second;
                        const float x = object.header.x, y = object.header.y;
                        std::array<ImVec2, 4> corners = {
                            vec(t.worldToScreen({x + a + b, y + a - b})), vec(t.worldToScreen({x + a - b, y + a + b})),
                            vec(t.worldToScreen({x - a - b, y + b - a})), vec(t.worldToScreen({x + b - a, y - a - b}))};
                        draw->AddPolyline(corners.data(), 4, colour, ImDrawFlags_Closed, 1.5f);
                        if (rise > 0) {
                            std::array<ImVec2, 4> top = corners;
                            for (std::size_t i = 0; i < 4; ++i) {
                                top[i].y -= rise;
                                draw->AddLine(corners[i], top[i], colour, 1);
                            }
                            draw->AddPolyline(top.data(), 4, colour, ImDrawFlags_Closed, 1);
                        }
                    }
                }
            }
            if (layers.facing) {
                std::array<std::int32_t, 2> d{0, 0};
                if (const auto* m = std::get_if<qor::map::xfer::Monster>(&object.xfer))
                    d = m->direction;
                else if (const auto* n = std::get_if<qor::map::xfer::Npc>(&object.xfer))
                    d = n->direction;
                if (d[0] != 0 || d[1] != 0) {
                    const float length = std::hypot(static_cast<float>(d[0]), static_cast<float>(d[1]));
                    const ImVec2 tip(p.x + 22 * static_cast<float>(d[0]) / length,
                                     p.y + 22 * static_cast<float>(d[1]) / length);
                    draw->AddLine(p, tip, IM_COL32(255, 230, 90, 230), 2);
                    draw->AddCircleFilled(tip, 3, IM_COL32(255, 230, 90, 230));
                }
            }
            if (layers.markDisabled && details && (details->flags & 0x1000000u) == 0) {
                draw->AddCircle(p, 7, IM_COL32(150, 150, 150, 220), 0, 2);
                draw->AddLine(ImVec2(p.x - 5, p.y + 5), ImVec2(p.x + 5, p.y - 5), IM_COL32(150, 150, 150, 220), 2);
            }
            if (t.zoom >= 0.5f) {
                float y = p.y + 6;
                auto label = [&](const std::string& text, ImU32 colour) {
                    const ImVec2 s = ImGui::CalcTextSize(text.c_str());
                    const ImVec2 at(p.x - s.x / 2, y);
                    draw->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + s.x + 2, at.y + s.y),
                                        IM_COL32(0, 0, 0, 140));
                    draw->AddText(at, colour, text.c_str());
                    y += s.y;
                };
                if (layers.labelTypes && !object.typeName.empty())
                    label(object.typeName, IM_COL32(230, 230, 230, 255));
                if (layers.labelScriptNames && details && !details->scriptName.empty())
                    label(details->scriptName, IM_COL32(140, 220, 255, 255));
                if (layers.labelExtents)
                    label("#" + std::to_string(object.header.extent), IM_COL32(255, 210, 120, 255));
            }
        }

    if (e.session)
        for (const auto& [k, lock] : e.session->locks().locks) {
            if (lock.holder == e.ownEditorId)
                continue;
            qor::mapedit::Selection one;
            switch (k.kind) {
                case 0:
                    one.objects.insert(k.a);
                    break;
                case 1:
                    one.walls.insert({static_cast<std::uint8_t>(k.a), static_cast<std::uint8_t>(k.b)});
                    break;
                case 2:
                    one.tiles.insert({static_cast<std::int16_t>(k.a), static_cast<std::int16_t>(k.b)});
                    break;
                case 3:
                    one.waypoints.insert(k.a);
                    break;
                case 4:
                    one.polygons.insert(k.a);
                    break;
                default:
                    continue;
            }
            const ImU32 colour = memberColour(lock.holder);
            outlineSelection(draw, one, 0, 0, colour, 0, 0, 2.5f);
            if (k.kind == 4) {
                // A polygon has no spot of its own: its corners show it.
                const std::vector<std::uint32_t> ids = qor::mapedit::polygonIds(doc);
                const auto at = std::find(ids.begin(), ids.end(), k.a);
                if (at != ids.end()) {
                    std::vector<ImVec2> corners;
                    for (const auto& c : qor::mapedit::cornerPositions(doc, static_cast<std::size_t>(at - ids.begin())))
                        corners.push_back(vec(t.worldToScreen({c.x, c.y})));
                    if (corners.size() >= 2)
                        draw->AddPolyline(corners.data(), static_cast<int>(corners.size()), colour, ImDrawFlags_Closed,
                                          3);
                }
            }
            if (const auto bounds = qor::mapedit::selectionBounds(doc, one)) {
                const std::string name = e.editorName(lock.holder);
                draw->AddText(vec(t.worldToScreen({bounds->minX, bounds->minY - 14 / t.zoom})), colour, name.c_str());
            }
        }

    const auto gesture = static_cast<Gesture>(e.dragMode);
    if (gesture == Gesture::Move && gestures.dragged) {
        // Where the selection was, faint, and where it goes, bright. A shown
        // preview has already moved the selection; without one it is still
        // at its old place.
        const auto [sx, sy] = gestures.moveShift;
        const qor::mapedit::WorldPoint off = gestures.moveOffset;
        if (drawing.preview().applied()) {
            outlineSelection(draw, e.selection, -sx, -sy, IM_COL32(255, 165, 0, 90), -off.x, -off.y, 1.5f);
            outlineSelection(draw, e.selection, 0, 0, IM_COL32(255, 200, 90, 255), 0, 0, 2);
        } else {
            outlineSelection(draw, e.selection, 0, 0, IM_COL32(255, 165, 0, 90), 0, 0, 1.5f);
            outlineSelection(draw, e.selection, sx, sy, IM_COL32(255, 200, 90, 255), off.x, off.y, 2);
        }
    } else {
        outlineSelection(draw, e.selection, 0, 0, IM_COL32(255, 165, 0, 255), 0, 0, 2);
    }

    if (drawing.hovered && e.dragMode == 0 && e.tool == MapEditor::Tool::Select)
        if (const auto world = drawing.mouseWorld())
            outlineSelection(draw, pickUnder({(*world)[0], (*world)[1]}, pickRadius()), 0, 0,
                             IM_COL32(255, 255, 255, 140), 0, 0, 1);

    if ((gesture == Gesture::Region || gesture == Gesture::CopyArea) && gestures.dragged) {
        const bool copy = gesture == Gesture::CopyArea;
        std::vector<ImVec2> outline;
        for (const qor::mapedit::WorldPoint& w : qor::mapedit::regionOutline(gestures.region))
            outline.push_back(vec(t.worldToScreen({w.x, w.y})));
        const int n = static_cast<int>(outline.size());
        if (n >= 3)
            draw->AddConcavePolyFilled(outline.data(), n,
                                       copy ? IM_COL32(120, 220, 255, 30) : IM_COL32(255, 220, 100, 25));
        if (n >= 2)
            draw->AddPolyline(outline.data(), n, copy ? IM_COL32(120, 220, 255, 255) : IM_COL32(255, 220, 100, 255),
                              ImDrawFlags_Closed, 1.5f);
    }

    if (e.focusActive) {
        const float time = static_cast<float>(e.now() - e.focusStart) / 700.0f;
        if (time >= 1) {
            e.focusActive = false;
        } else {
            const auto alpha = static_cast<int>((1 - time) * 255);
            draw->AddCircle(vec(t.worldToScreen(e.focusPoint)), 80 * (1 - time) + 10, IM_COL32(255, 255, 255, alpha), 0,
                            3);
        }
    }
    if (e.areaCopyArmed && e.dragMode == 0)
        draw->AddText(ImVec2(pos.x + 10, pos.y + 10), IM_COL32(120, 220, 255, 255),
                      "Copy area: drag a box (Escape cancels)");

    // The tools' overlay holds the object and marker tools' own.
    paint.drawToolOverlay(draw, areaPos, areaSize, drawing.hovered ? drawing.mouseWorld() : std::nullopt);
    if (e.propertyPanel)
        e.propertyPanel->drawOverlay(e, draw, areaPos, areaSize);
    if (e.session)
        e.session->drawMemberCursors(e, draw, areaPos, areaSize);
    drawing.drawLiveUnitLabels(draw, areaPos);
    drawPickPrompt(draw, pos);
    draw->PopClipRect();
}

void EditorWindow::shapeOutline(const qor::mapedit::MapDocument& doc, const qor::mapedit::Selection& selection, int dx,
                                int dy, OutlineShape& out) {
    out.spots.clear();
    out.waypoints.clear();
    out.floorEdges.clear();
    for (const std::uint32_t id : selection.objects)
        if (const auto found = doc.objects.find(id); found != doc.objects.end())
            out.spots.push_back({found->second.header.x, found->second.header.y});
    if (!selection.waypoints.empty())
        for (const auto& w : doc.wayPoints.waypoints)
            if (selection.waypoints.contains(w.id))
                out.waypoints.push_back({w.x, w.y});
    // Selected floor cells are outlined as regions: an edge between two
    // selected cells is left out, so that thousands of cells cost their
    // border, not four lines each.
    if (selection.tiles.empty())
        return;
    std::vector<std::uint64_t> chosen(256 * 256 / 64, 0);
    const auto bit = [](int x, int y) -> std::optional<std::size_t> {
        if (x < 0 || x > 255 || y < -1 || y > 254)
            return std::nullopt;
        return static_cast<std::size_t>(y + 1) * 256 + static_cast<std::size_t>(x);
    };
    const auto selected = [&](int x, int y) {
        const auto b = bit(x, y);
        return b && (chosen[*b / 64] >> (*b % 64) & 1) != 0;
    };
    for (const qor::mapedit::FloorCell cell : selection.tiles)
        if (const auto b = bit(cell.x, cell.y))
            chosen[*b / 64] |= std::uint64_t{1} << (*b % 64);
    for (const qor::mapedit::FloorCell cell : selection.tiles) {
        const auto c =
            qor::mapedit::cellCentre({static_cast<std::int16_t>(cell.x + dx), static_cast<std::int16_t>(cell.y + dy)});
        const std::array<std::array<float, 2>, 4> diamond = {
            {{c.x - 23, c.y}, {c.x, c.y - 23}, {c.x + 23, c.y}, {c.x, c.y + 23}}};
        // The neighbour across each edge, from the left corner round.
        static constexpr std::array<std::array<int, 2>, 4> across{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (std::size_t k = 0; k < 4; ++k)
            if (!selected(cell.x + across[k][0], cell.y + across[k][1]))
                out.floorEdges.push_back({diamond[k], diamond[(k + 1) % 4], {c.x, c.y}});
    }
}

void EditorWindow::outlineSelection(ImDrawList* draw, const qor::mapedit::Selection& selection, int dx, int dy,
                                    ImU32 colour, float offsetX, float offsetY, float thickness) {
    const MapEditor& e = editor_;
    const ViewTransform t = drawing.transform();
    const auto seen = t.visibleWorld();
    OutlineShape fresh;
    const OutlineShape* shape = &fresh;
    if (&selection == &e.selection) {
        const std::array<std::uint64_t, 2> mark{e.documentGeneration, e.history.revision};
        KeptOutline& kept = keptOutline;
        if (kept.mark != mark || !(kept.stamp == selection.stamp)) {
            shapeOutline(e.document, selection, 0, 0, kept.shape);
            kept.mark = mark;
            kept.stamp.share(selection.stamp);
        }
        shape = &kept.shape;
    } else {
        shapeOutline(e.document, selection, 0, 0, fresh);
    }
    // Cells move by whole cells: the floor edges, kept unshifted, are drawn
    // 23 units a cell further, so one kept shape serves every shift.
    const float edgeX = offsetX + 23.0f * static_cast<float>(dx), edgeY = offsetY + 23.0f * static_cast<float>(dy);
    const float radius = std::max(11 * t.zoom, 7.0f);
    for (const auto& spot : shape->spots) {
        const float x = spot[0] + offsetX, y = spot[1] + offsetY;
        if (!onMap(seen, x, y))
            continue;
        const ImVec2 centre = vec(t.worldToScreen({x, y}));
        if (!rings.draw(draw, e.context.renderer, centre, radius, thickness, colour))
            draw->AddCircle(centre, radius, colour, 0, thickness);
    }
    for (const auto& w : shape->waypoints)
        if (onMap(seen, w[0] + offsetX, w[1] + offsetY))
            draw->AddCircle(vec(t.worldToScreen({w[0] + offsetX, w[1] + offsetY})), 8, colour, 0, thickness);
    for (const qor::mapedit::Cell cell : selection.walls) {
        const float x = 23.0f * static_cast<float>(cell.x + dx), y = 23.0f * static_cast<float>(cell.y + dy);
        if (onMap(seen, x, y))
            outlineBox(draw, vec(t.worldToScreen({x, y})), vec(t.worldToScreen({x + 23, y + 23})), colour, thickness);
    }
    for (const auto& edge : shape->floorEdges)
        if (onMap(seen, edge.cell[0] + edgeX, edge.cell[1] + edgeY))
            draw->AddLine(vec(t.worldToScreen({edge.from[0] + edgeX, edge.from[1] + edgeY})),
                          vec(t.worldToScreen({edge.to[0] + edgeX, edge.to[1] + edgeY})), colour, thickness);
}

void EditorWindow::drawPickPrompt(ImDrawList* draw, ImVec2 pos) {
    const MapEditor& e = editor_;
    if (!e.pickRequest)
        return;
    const std::string text = e.pickRequest->prompt + "  (right click or Escape cancels)";
    const ImVec2 s = ImGui::CalcTextSize(text.c_str());
    draw->AddRectFilled(ImVec2(pos.x + 6, pos.y + 6), ImVec2(pos.x + 14 + s.x, pos.y + 10 + s.y),
                        IM_COL32(20, 30, 50, 220), 4);
    draw->AddText(ImVec2(pos.x + 10, pos.y + 8), IM_COL32(140, 220, 255, 255), text.c_str());

    const auto world = drawing.mouseWorld();
    if (!world)
        return;
    const ViewTransform t = drawing.transform();
    MapEditor::PickResult candidate = pickCandidate(e.document, e.pickKind, {(*world)[0], (*world)[1]}, pickRadius());
    if (e.pickKind == 0 && e.pickRequest->snapPoint)
        candidate.point = snap(e, candidate.point);
    const ImU32 colour = IM_COL32(120, 220, 255, 255);
    std::array<float, 2> at = candidate.point;
    if (candidate.hasObject) {
        if (const auto it = e.document.objects.find(candidate.objectId); it != e.document.objects.end()) {
            at = {it->second.header.x, it->second.header.y};
            draw->AddCircle(vec(t.worldToScreen(at)), std::max(13 * t.zoom, 9.0f), colour, 0, 2.5f);
        }
    } else if (candidate.hasWaypoint) {
        for (const auto& w : e.document.wayPoints.waypoints)
            if (w.id == candidate.waypointId) {
                at = {w.x, w.y};
                draw->AddCircle(vec(t.worldToScreen(at)), 10, colour, 0, 2.5f);
                break;
            }
    } else if (candidate.hasWall) {
        const float x = 23.0f * candidate.wall.x, y = 23.0f * candidate.wall.y;
        at = {x + 11.5f, y + 11.5f};
        draw->AddRect(vec(t.worldToScreen({x, y})), vec(t.worldToScreen({x + 23, y + 23})), colour, 0, 0, 2.5f);
    }
    if (e.pickKind == 0) {
        const ImVec2 p = vec(t.worldToScreen(at));
        draw->AddLine(ImVec2(p.x - 8, p.y), ImVec2(p.x + 8, p.y), colour, 2);
        draw->AddLine(ImVec2(p.x, p.y - 8), ImVec2(p.x, p.y + 8), colour, 2);
    }
    if (e.pickRequest->showLine)
        draw->AddLine(vec(t.worldToScreen(at)), vec(t.worldToScreen(e.pickRequest->anchor)),
                      candidate.found ? IM_COL32(120, 220, 255, 220) : IM_COL32(160, 160, 160, 160), 2);
}

} // namespace qorsdl::editor
