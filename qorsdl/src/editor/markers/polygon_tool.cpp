// The Polygon tool: drawing a new polygon corner by corner, picking,
// dragging, inserting and deleting corners, selecting polygons and moving
// them whole; the polygons drawn over the map with their names and ambient
// fill, and the tool's own handles and rubber band.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/polygon_queries.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_view.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

using qor::mapedit::CornerPosition;

float zoomOf(const MapEditor& e) {
    return e.zoom > 0 ? e.zoom : 1;
}

// Dark lights are drawn more opaque: black at 191, white at 24.
ImU32 ambientColour(const qor::mapedit::Polygon& p) {
    const int average = (p.ambient[0] + p.ambient[1] + p.ambient[2]) / 3;
    const int weight = 3 * (255 - average);
    const int alpha = weight <= 95 ? 24 : weight / 4;
    return IM_COL32(p.ambient[0], p.ambient[1], p.ambient[2], alpha);
}

std::vector<ImVec2> screenPoints(const editor::ViewTransform& t, const std::vector<CornerPosition>& corners) {
    std::vector<ImVec2> out;
    out.reserve(corners.size());
    for (const CornerPosition& c : corners)
        if (markers::finitePoint(c.x, c.y))
            out.push_back(markers::screenOf(t, c.x, c.y));
    return out;
}

} // namespace

float MarkerTools::pickTolerance() const {
    return std::max(10.0f / zoomOf(editor), 4.0f);
}

std::optional<std::uint32_t> MarkerTools::activePolygon() const {
    const auto& selected = editor.selection.polygons;
    if (pickedCorner.picked && selected.contains(pickedCorner.polygonId))
        return pickedCorner.polygonId;
    if (!selected.empty())
        return *selected.begin();
    return std::nullopt;
}

void MarkerTools::selectPolygon(std::optional<std::uint32_t> id, bool toggle) {
    qor::mapedit::Selection s;
    if (toggle) {
        s.polygons = editor.selection.polygons;
        if (id && !s.polygons.erase(*id))
            s.polygons.insert(*id);
    } else if (id) {
        s.polygons.insert(*id);
    }
    editor.select(std::move(s), true);
    if (pickedCorner.picked && !editor.selection.polygons.contains(pickedCorner.polygonId))
        pickedCorner.picked = false;
}

void MarkerTools::startPolygon() {
    editor.tool = MapEditor::Tool::Polygon;
    polygonDrawing = 1;
    drawnCorners.clear();
    pickedCorner.picked = false;
    editor.setStatus(
        "New polygon: click its corners; Enter, a double click or the first corner closes it; Escape "
        "cancels");
}

void MarkerTools::cancelPolygon() {
    drawnCorners.clear();
    polygonDrawing = 0;
    editor.setStatus("Polygon cancelled");
}

void MarkerTools::finishPolygon() {
    if (drawnCorners.size() < 3) {
        editor.setStatus("A polygon needs at least 3 corners");
        return;
    }
    const qor::mapedit::Polygon record = qor::mapedit::newPolygon(editor.document);
    std::vector<CornerPosition> corners;
    corners.reserve(drawnCorners.size());
    for (const auto& c : drawnCorners)
        corners.push_back({c[0], c[1]});
    drawnCorners.clear();
    polygonDrawing = 0;
    std::uint32_t id = 0;
    if (applyBuilt([&] { return qor::mapedit::addPolygon(editor.document, corners, record, &id); }))
        selectPolygon(id, false);
}

bool MarkerTools::deletePickedCorner() {
    if (editor.tool != MapEditor::Tool::Polygon || !pickedCorner.picked)
        return false;
    const qor::mapedit::MapDocument& doc = editor.document;
    const auto index = doc.polygonIndex(pickedCorner.polygonId);
    if (!index || pickedCorner.index >= doc.polygons.polygons[*index].corners.size()) {
        pickedCorner.picked = false;
        return false;
    }
    if (doc.polygons.polygons[*index].corners.size() <= 3)
        editor.setStatus("A polygon keeps at least 3 corners (Delete with no corner picked deletes the polygon)");
    else
        editor.apply(qor::mapedit::removeCorner(doc, pickedCorner.polygonId, pickedCorner.index));
    pickedCorner.picked = false;
    return true;
}

void MarkerTools::polygonInput(float x, float y, bool hovered, bool rightClick) {
    const ImGuiIO& io = ImGui::GetIO();
    const qor::mapedit::MapDocument& doc = editor.document;
    if (polygonDrawing != 0) {
        if (!io.WantTextInput &&
            (ImGui::IsKeyPressed(ImGuiKey_Enter, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, true))) {
            finishPolygon();
            return;
        }
        if (rightClick) {
            if (drawnCorners.empty())
                polygonDrawing = 0;
            else
                drawnCorners.pop_back();
            return;
        }
        if (!hovered)
            return;
        // The first click of a double click has already put its corner.
        if (ImGui::IsMouseDoubleClicked(0)) {
            if (drawnCorners.size() >= 3)
                finishPolygon();
            return;
        }
        if (ImGui::IsMouseClicked(0, false)) {
            const auto& first = drawnCorners.empty() ? std::array<float, 2>{0, 0} : drawnCorners.front();
            if (drawnCorners.size() >= 3 && std::hypot(x - first[0], y - first[1]) * zoomOf(editor) <= 8)
                finishPolygon();
            else
                drawnCorners.push_back(snapCorner(std::nullopt, x, y));
        }
        return;
    }
    if (drag.kind == CornerDrag || drag.kind == PolygonMove) {
        polygonDragStep(x, y);
        return;
    }
    drag.kind = NoDrag;

    const std::optional<std::uint32_t> active = activePolygon();
    const float r = pickTolerance();
    const auto cornerHit = [&] {
        qor::mapedit::CornerHit hit;
        if (active)
            hit = qor::mapedit::nearestCorner(doc, active, x, y, r);
        if (!hit.found)
            hit = qor::mapedit::nearestCorner(doc, std::nullopt, x, y, r);
        return hit;
    };
    const auto beginDrag = [&](std::int32_t kind, std::uint32_t id, std::array<float, 2> grab) {
        drag = {};
        drag.kind = kind;
        drag.polygonId = id;
        drag.press = {x, y};
        drag.grab = grab;
        drag.value = kind == CornerDrag ? grab : std::array<float, 2>{0, 0};
        drag.pressMouse = mouseScreen();
    };
    const auto cornerAt = [&doc](std::uint32_t id, std::size_t k, std::array<float, 2> otherwise) {
        const auto index = doc.polygonIndex(id);
        if (!index)
            return otherwise;
        const std::vector<std::optional<CornerPosition>> c = qor::mapedit::cornerSlots(doc, *index);
        return k < c.size() && c[k] ? std::array<float, 2>{c[k]->x, c[k]->y} : otherwise;
    };
    const auto firstCorner = [&doc](std::uint32_t id, std::array<float, 2> otherwise) {
        const auto index = doc.polygonIndex(id);
        const std::vector<CornerPosition> c =
            index ? qor::mapedit::cornerPositions(doc, *index) : std::vector<CornerPosition>{};
        return c.empty() ? otherwise : std::array<float, 2>{c[0].x, c[0].y};
    };

    if (rightClick) {
        if (rightClickDeletesCorner) {
            const qor::mapedit::CornerHit hit = cornerHit();
            if (hit.found) {
                selectPolygon(hit.polygonId, false);
                pickedCorner = {hit.polygonId, hit.corner, true};
                deletePickedCorner();
            }
        }
        return;
    }
    if (!hovered || !ImGui::IsMouseClicked(0))
        return;

    if (io.KeyShift) {
        qor::mapedit::EdgeHit edge;
        if (active)
            edge = qor::mapedit::nearestEdge(doc, active, x, y, r);
        if (!edge.found)
            edge = qor::mapedit::nearestEdge(doc, std::nullopt, x, y, r);
        if (!edge.found) {
            editor.setStatus("Shift+click on a polygon's edge to add a corner there");
            return;
        }
        const std::array<float, 2> p = snapCorner(edge.polygonId, edge.x, edge.y);
        if (editor.apply(qor::mapedit::addCorner(doc, edge.polygonId, edge.edge, p[0], p[1]))) {
            selectPolygon(edge.polygonId, false);
            pickedCorner = {edge.polygonId, edge.edge + 1, true};
            beginDrag(CornerDrag, edge.polygonId, p);
        }
        return;
    }

    const qor::mapedit::CornerHit hit = cornerHit();
    if (hit.found) {
        if (!editor.selection.polygons.contains(hit.polygonId))
            selectPolygon(hit.polygonId, false);
        // Another editor holds it: the selection left it out.
        if (!editor.selection.polygons.contains(hit.polygonId))
            return;
        pickedCorner = {hit.polygonId, hit.corner, true};
        beginDrag(CornerDrag, hit.polygonId, cornerAt(hit.polygonId, hit.corner, {x, y}));
        return;
    }
    if (active && !io.KeyCtrl) {
        if (const auto index = doc.polygonIndex(*active); index && qor::mapedit::polygonContains(doc, *index, x, y)) {
            pickedCorner.picked = false;
            beginDrag(PolygonMove, *active, firstCorner(*active, {x, y}));
            return;
        }
    }
    const std::optional<std::uint32_t> under = qor::mapedit::polygonAt(doc, x, y);
    if (!under) {
        if (!io.KeyCtrl)
            selectPolygon(std::nullopt, false);
        return;
    }
    selectPolygon(under, io.KeyCtrl);
    pickedCorner.picked = false;
    if (!io.KeyCtrl && editor.selection.polygons.contains(*under))
        beginDrag(PolygonMove, *under, firstCorner(*under, {x, y}));
}

void MarkerTools::polygonDragStep(float x, float y) {
    MapEditor& e = editor;
    const bool corner = drag.kind == CornerDrag;
    if (ImGui::IsMouseDown(0)) {
        if (std::hypot(mouseScreen()[0] - drag.pressMouse[0], mouseScreen()[1] - drag.pressMouse[1]) > 3)
            drag.moved = true;
        const float rawX = x - drag.press[0] + drag.grab[0];
        const float rawY = y - drag.press[1] + drag.grab[1];
        if (corner) {
            drag.value = snapCorner(drag.polygonId, rawX, rawY);
        } else {
            const std::array<float, 2> p = snapPoint(rawX, rawY);
            drag.value = {p[0] - drag.grab[0], p[1] - drag.grab[1]};
        }
        if (!drag.moved || !e.ui)
            return;
        const PickedCorner pick = pickedCorner;
        const std::array<float, 2> value = drag.value;
        const std::uint32_t dragged = drag.polygonId;
        const float index = corner && pick.picked ? static_cast<float>(pick.index) : -1.0f;
        e.ui->setPreview(e, {corner ? 2.0f : 3.0f, value[0], value[1], index},
                         [&e, corner, pick, value, dragged](std::optional<qor::mapedit::Selection>&) {
                             if (corner)
                                 return pick.picked ? qor::mapedit::moveCorner(e.document, pick.polygonId, pick.index,
                                                                               value[0], value[1])
                                                    : qor::mapedit::Edit{};
                             std::set<std::uint32_t> ids = e.selection.polygons;
                             ids.insert(dragged);
                             return qor::mapedit::movePolygons(e.document, ids, value[0], value[1]);
                         });
        return;
    }
    drag.kind = NoDrag;
    if (e.ui)
        e.ui->dropPreview(e);
    if (!drag.moved)
        return;
    if (corner) {
        if (pickedCorner.picked)
            e.apply(qor::mapedit::moveCorner(e.document, pickedCorner.polygonId, pickedCorner.index, drag.value[0],
                                             drag.value[1]));
    } else if (drag.value[0] != 0 || drag.value[1] != 0) {
        std::set<std::uint32_t> ids = e.selection.polygons;
        ids.insert(drag.polygonId);
        e.apply(qor::mapedit::movePolygons(e.document, ids, drag.value[0], drag.value[1]));
    }
}

void MarkerTools::drawPolygons(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos) {
    const MapEditor& e = editor;
    const qor::mapedit::MapDocument& doc = e.document;
    const editor::ViewTransform t = markers::viewOf(e, areaPos);
    const std::optional<std::array<float, 2>> mouse = e.ui ? e.ui->mouseWorld(e) : std::nullopt;
    std::optional<std::uint32_t> hovered;
    if (e.tool == MapEditor::Tool::Polygon && mouse && drag.kind == NoDrag && polygonDrawing == 0)
        hovered = qor::mapedit::polygonAt(doc, (*mouse)[0], (*mouse)[1]);
    const std::vector<std::uint32_t> ids = qor::mapedit::polygonIds(doc);
    const std::vector<std::vector<CornerPosition>> all = qor::mapedit::allCornerPositions(doc);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::vector<ImVec2> points = screenPoints(t, all[i]);
        const int n = static_cast<int>(points.size());
        if (n < 2)
            continue;
        const qor::mapedit::Polygon& polygon = doc.polygons.polygons[i];
        const bool selected = e.selection.polygons.contains(ids[i]);
        if (n >= 3 && ambientPreview)
            draw->AddConcavePolyFilled(points.data(), n, ambientColour(polygon));
        else if (n >= 3 && selected)
            draw->AddConcavePolyFilled(points.data(), n, IM_COL32(255, 210, 60, 28));
        ImU32 outline = IM_COL32(120, 200, 255, 200);
        if (selected)
            outline = IM_COL32(255, 210, 60, 255);
        else if (hovered == ids[i])
            outline = IM_COL32(255, 255, 255, 230);
        draw->AddPolyline(points.data(), n, outline, ImDrawFlags_Closed, selected ? 2.5f : 1.5f);
        if (e.zoom >= 0.2f && !polygon.name.empty()) {
            ImVec2 mean(0, 0);
            for (const ImVec2& p : points) {
                mean.x += p.x / static_cast<float>(n);
                mean.y += p.y / static_cast<float>(n);
            }
            const std::string name = qor::mapedit::fromCp1252(polygon.name.substr(0, polygon.name.find('\0')));
            const ImVec2 size = ImGui::CalcTextSize(name.c_str());
            draw->AddText(ImVec2(mean.x - size.x / 2, mean.y - size.y / 2),
                          selected ? IM_COL32(255, 230, 140, 255) : IM_COL32(160, 220, 255, 220), name.c_str());
        }
    }
}

void MarkerTools::drawOverlay(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2>) {
    drawGroupHighlights(draw, areaPos);
    if (editor.tool == MapEditor::Tool::Polygon)
        drawPolygonOverlay(draw, areaPos);
    else if (editor.tool == MapEditor::Tool::Waypoint)
        drawWaypointOverlay(draw, areaPos);
}

void MarkerTools::drawPolygonOverlay(ImDrawList* draw, std::array<float, 2> areaPos) {
    const MapEditor& e = editor;
    const qor::mapedit::MapDocument& doc = e.document;
    const editor::ViewTransform t = markers::viewOf(e, areaPos);
    const std::optional<std::array<float, 2>> m = e.ui ? e.ui->mouseWorld(e) : std::nullopt;
    const float zoom = zoomOf(e);
    const ImU32 drawing = IM_COL32(255, 230, 120, 255);

    if (polygonDrawing != 0) {
        std::vector<ImVec2> points;
        for (const auto& c : drawnCorners)
            points.push_back(markers::screenOf(t, c[0], c[1]));
        std::optional<ImVec2> rubber;
        if (m) {
            const std::array<float, 2> s = snapCorner(std::nullopt, (*m)[0], (*m)[1]);
            rubber = markers::screenOf(t, s[0], s[1]);
            points.push_back(*rubber);
        }
        const int n = static_cast<int>(points.size());
        if (n >= 3)
            draw->AddConcavePolyFilled(points.data(), n, IM_COL32(255, 230, 120, 30));
        if (n >= 2)
            draw->AddPolyline(points.data(), n, drawing, drawnCorners.size() >= 2 ? ImDrawFlags_Closed : 0, 2);
        for (std::size_t k = 0; k < drawnCorners.size(); ++k) {
            const auto& c = drawnCorners[k];
            const bool closes =
                k == 0 && drawnCorners.size() >= 3 && m && std::hypot((*m)[0] - c[0], (*m)[1] - c[1]) * zoom <= 8;
            draw->AddCircleFilled(points[k], closes ? 7.0f : 4.0f, closes ? IM_COL32(120, 255, 160, 255) : drawing);
        }
        if (rubber)
            draw->AddCircle(*rubber, 5, IM_COL32(255, 255, 255, 255), 0, 1.5f);
        const std::string text = drawnCorners.empty()
                                     ? std::string("Draw a polygon: click its first corner")
                                     : fmt::format(
                                           "{} corners: Enter, a double click or the first corner closes it; "
                                           "right click takes one back; Escape cancels",
                                           drawnCorners.size());
        draw->AddText(ImVec2(areaPos[0] + 10, areaPos[1] + 10), IM_COL32(255, 230, 140, 255), text.c_str());
        return;
    }

    const float tolerance = pickTolerance();
    for (const std::uint32_t id : e.selection.polygons) {
        const auto index = doc.polygonIndex(id);
        if (!index)
            continue;
        // By the corner list's places, which the pick names; a corner
        // without a point has no handle.
        std::vector<std::optional<CornerPosition>> slots = qor::mapedit::cornerSlots(doc, *index);
        if (drag.moved && drag.kind == CornerDrag && drag.polygonId == id && pickedCorner.picked &&
            pickedCorner.polygonId == id && pickedCorner.index < slots.size() && slots[pickedCorner.index])
            slots[pickedCorner.index] = CornerPosition{drag.value[0], drag.value[1]};
        if (drag.moved && drag.kind == PolygonMove && !e.previewShown)
            for (auto& c : slots)
                if (c) {
                    c->x += drag.value[0];
                    c->y += drag.value[1];
                }
        std::vector<CornerPosition> corners;
        for (const auto& c : slots)
            if (c)
                corners.push_back(*c);
        if (drag.kind != NoDrag && drag.moved && corners.size() >= 2) {
            const std::vector<ImVec2> points = screenPoints(t, corners);
            draw->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(255, 255, 255, 220),
                              ImDrawFlags_Closed, 1.5f);
        }
        for (std::size_t k = 0; k < slots.size(); ++k) {
            if (!slots[k] || !markers::finitePoint(slots[k]->x, slots[k]->y))
                continue;
            const CornerPosition& c = *slots[k];
            const bool picked = pickedCorner.picked && pickedCorner.polygonId == id && pickedCorner.index == k;
            float half = 4;
            ImU32 colour = IM_COL32(255, 90, 160, 255);
            if (picked) {
                half = 5.5f;
                colour = IM_COL32(80, 160, 255, 255);
            } else if (m && std::hypot((*m)[0] - c.x, (*m)[1] - c.y) <= tolerance) {
                colour = IM_COL32(255, 255, 255, 255);
            }
            const ImVec2 p = markers::screenOf(t, c.x, c.y);
            draw->AddRectFilled(ImVec2(p.x - half, p.y - half), ImVec2(p.x + half, p.y + half), colour);
            draw->AddRect(ImVec2(p.x - half, p.y - half), ImVec2(p.x + half, p.y + half), IM_COL32(0, 0, 0, 200), 0, 0,
                          1);
        }
    }
    if (drag.kind == CornerDrag && drag.moved)
        draw->AddCircle(markers::screenOf(t, drag.value[0], drag.value[1]), 9, IM_COL32(120, 255, 160, 255), 0, 2);
    if (m && drag.kind == NoDrag && ImGui::GetIO().KeyShift) {
        const std::optional<std::uint32_t> active = activePolygon();
        qor::mapedit::EdgeHit edge;
        if (active)
            edge = qor::mapedit::nearestEdge(doc, active, (*m)[0], (*m)[1], tolerance);
        if (!edge.found)
            edge = qor::mapedit::nearestEdge(doc, std::nullopt, (*m)[0], (*m)[1], tolerance);
        if (edge.found) {
            const std::array<float, 2> s = snapCorner(edge.polygonId, edge.x, edge.y);
            const ImVec2 p = markers::screenOf(t, s[0], s[1]);
            draw->AddCircleFilled(p, 5, IM_COL32(120, 255, 160, 255));
            draw->AddText(ImVec2(p.x + 8, p.y - 8), IM_COL32(160, 255, 190, 255), "+ corner");
        }
    }
}

} // namespace qorsdl
