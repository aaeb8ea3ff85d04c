#include "mapedit/commands/polygon_commands.h"

#include "mapedit/commands/labels.h"
#include "mapedit/commands/marker_ids.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qor::mapedit {
namespace {

// The section as an edit will carry it, with the polygons' ids.
struct Draft {
    map::Polygons section;
    std::vector<std::uint32_t> ids;
};

Draft draftOf(const MapDocument& doc) {
    return Draft{doc.polygons, polygonIds(doc)};
}

Edit polygonsEdit(const MapDocument& doc, std::string label, Draft draft) {
    PolygonsOp op;
    op.version = draft.section.version;
    op.points = std::move(draft.section.points);
    op.polygons = std::move(draft.section.polygons);
    op.ids = soundIds(std::move(draft.ids), doc.nextPolygonId);
    return makeEdit(std::move(label), op);
}

// The first of `count` consecutive new point ids: one past the largest.
// Refused when they would run past the largest id and wrap onto old ones.
std::uint32_t newPointIds(const map::Polygons& section, std::size_t count) {
    std::uint64_t largest = 0;
    for (const map::PolygonPoint& p : section.points)
        largest = std::max<std::uint64_t>(largest, p.id);
    if (largest + count > 0xFFFFFFFFu)
        throw FormatError("map editor: no free corner point id");
    return static_cast<std::uint32_t>(largest + 1);
}

std::string countOf(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " polygon" : " polygons");
}

} // namespace

Polygon newPolygon(const MapDocument& doc) {
    Polygon p;
    p.name = "Polygon " + std::to_string(doc.polygons.polygons.size() + 1);
    auto cap = [](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(c, 255)); };
    p.ambient = {cap(doc.ambientData.red), cap(doc.ambientData.green), cap(doc.ambientData.blue)};
    p.minimapGroup = 100;
    p.playerEnter = map::ScriptHandler{1, {}, 0};
    p.monsterEnter = map::ScriptHandler{1, {}, 0};
    p.flags = 0;
    return p;
}

Edit addPolygon(const MapDocument& doc, const std::vector<CornerPosition>& corners, const Polygon& record,
                std::uint32_t* outId) {
    if (corners.size() < 3)
        throw FormatError("map editor: a polygon needs at least 3 corners");
    if (corners.size() > maxPolygonCorners)
        throw FormatError("map editor: too many corners");
    Draft d = draftOf(doc);
    std::uint32_t pointId = newPointIds(d.section, corners.size());
    Polygon p = record;
    p.corners.clear();
    p.corners.reserve(corners.size());
    for (const CornerPosition& c : corners) {
        d.section.points.push_back({pointId, clampCoordinate(c.x), clampCoordinate(c.y)});
        p.corners.push_back(pointId++);
    }
    d.section.polygons.push_back(std::move(p));
    // An unnamed polygon is named by the place it takes, as its label elsewhere.
    std::string label =
        "Add polygon " + (record.name.empty() ? std::to_string(d.section.polygons.size()) : record.name);
    d.ids = soundIds(std::move(d.ids), doc.nextPolygonId);
    std::uint32_t id = doc.nextPolygonId;
    while (id == 0 || std::find(d.ids.begin(), d.ids.end(), id) != d.ids.end())
        ++id;
    d.ids.push_back(id);
    if (outId)
        *outId = id;
    return polygonsEdit(doc, std::move(label), std::move(d));
}

Edit editPolygon(const MapDocument& doc, std::uint32_t polygonId, const Polygon& record, std::string label) {
    Draft d = draftOf(doc);
    const auto at = idPosition(d.ids, polygonId);
    if (!at)
        return {};
    Polygon& stored = d.section.polygons[*at];
    Polygon next = record;
    next.corners = stored.corners;
    if (next == stored)
        return {};
    if (label.empty())
        label = "Edit " + polygonLabel(doc, *at);
    stored = std::move(next);
    return polygonsEdit(doc, std::move(label), std::move(d));
}

Edit moveCorner(const MapDocument& doc, std::uint32_t polygonId, std::size_t corner, float x, float y) {
    Draft d = draftOf(doc);
    const auto at = idPosition(d.ids, polygonId);
    if (!at || corner >= d.section.polygons[*at].corners.size())
        return {};
    const std::uint32_t point = d.section.polygons[*at].corners[corner];
    const float tx = clampCoordinate(x), ty = clampCoordinate(y);
    bool changed = false;
    for (map::PolygonPoint& p : d.section.points)
        if (p.id == point && !(p.x == tx && p.y == ty)) {
            p.x = tx;
            p.y = ty;
            changed = true;
        }
    if (!changed)
        return {};
    return polygonsEdit(doc, "Move a corner of " + polygonLabel(doc, *at), std::move(d));
}

Edit addCorner(const MapDocument& doc, std::uint32_t polygonId, std::size_t corner, float x, float y) {
    Draft d = draftOf(doc);
    const auto at = idPosition(d.ids, polygonId);
    if (!at || d.section.polygons[*at].corners.size() >= maxPolygonCorners)
        return {};
    const std::uint32_t point = newPointIds(d.section, 1);
    d.section.points.push_back({point, clampCoordinate(x), clampCoordinate(y)});
    auto& corners = d.section.polygons[*at].corners;
    const std::size_t where = std::min(corner < corners.size() ? corner + 1 : corners.size(), corners.size());
    corners.insert(corners.begin() + static_cast<std::ptrdiff_t>(where), point);
    return polygonsEdit(doc, "Add a corner to " + polygonLabel(doc, *at), std::move(d));
}

Edit removeCorner(const MapDocument& doc, std::uint32_t polygonId, std::size_t corner) {
    Draft d = draftOf(doc);
    const auto at = idPosition(d.ids, polygonId);
    if (!at)
        return {};
    auto& corners = d.section.polygons[*at].corners;
    if (corner >= corners.size() || corners.size() <= 3)
        return {};
    corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(corner));
    dropUnusedPoints(d.section);
    return polygonsEdit(doc, "Remove a corner of " + polygonLabel(doc, *at), std::move(d));
}

Edit reorderPolygon(const MapDocument& doc, std::uint32_t polygonId, std::size_t position) {
    Draft d = draftOf(doc);
    const auto at = idPosition(d.ids, polygonId);
    if (!at)
        return {};
    auto& list = d.section.polygons;
    const std::size_t target = std::min(position, list.size() - 1);
    if (target == *at)
        return {};
    std::string label = "Move " + polygonLabel(doc, *at) + " to position " + std::to_string(target + 1);
    Polygon moved = std::move(list[*at]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
    d.ids.erase(d.ids.begin() + static_cast<std::ptrdiff_t>(*at));
    d.ids.insert(d.ids.begin() + static_cast<std::ptrdiff_t>(target), polygonId);
    return polygonsEdit(doc, std::move(label), std::move(d));
}

Edit deletePolygons(const MapDocument& doc, const std::set<std::uint32_t>& ids) {
    Draft d = draftOf(doc);
    std::size_t count = 0;
    for (std::size_t i = d.section.polygons.size(); i-- > 0;)
        if (ids.contains(d.ids[i])) {
            d.section.polygons.erase(d.section.polygons.begin() + static_cast<std::ptrdiff_t>(i));
            d.ids.erase(d.ids.begin() + static_cast<std::ptrdiff_t>(i));
            ++count;
        }
    if (count == 0)
        return {};
    dropUnusedPoints(d.section);
    return polygonsEdit(doc, "Delete " + countOf(count), std::move(d));
}

Edit movePolygons(const MapDocument& doc, const std::set<std::uint32_t>& ids, float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy))
        dx = dy = 0;
    Draft d = draftOf(doc);
    std::unordered_set<std::uint32_t> points;
    for (std::size_t i = 0; i < d.section.polygons.size(); ++i)
        if (ids.contains(d.ids[i]))
            points.insert(d.section.polygons[i].corners.begin(), d.section.polygons[i].corners.end());
    if (points.empty() || (dx == 0 && dy == 0))
        return {};
    for (map::PolygonPoint& p : d.section.points)
        if (points.contains(p.id)) {
            p.x = clampCoordinate(p.x + dx);
            p.y = clampCoordinate(p.y + dy);
        }
    return polygonsEdit(doc, "Move " + countOf(ids.size()), std::move(d));
}

void dropUnusedPoints(map::Polygons& section) {
    std::unordered_set<std::uint32_t> used;
    for (const Polygon& p : section.polygons)
        used.insert(p.corners.begin(), p.corners.end());
    std::erase_if(section.points, [&](const map::PolygonPoint& p) { return !used.contains(p.id); });
}

} // namespace qor::mapedit
