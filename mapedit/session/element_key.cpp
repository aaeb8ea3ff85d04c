#include "mapedit/session/element_key.h"

#include "mapedit/edits/overload.h"
#include "mapedit/session/polygon_merge.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor::mapedit {

ElementKey elementKey(ElementKind kind, std::int32_t a, std::int32_t b, std::string name) {
    return ElementKey{static_cast<std::uint8_t>(kind), a, b, std::move(name)};
}

std::string elementName(const ElementKey& key) {
    const std::string a = std::to_string(key.a);
    const std::string cell = a + "," + std::to_string(key.b);
    switch (static_cast<ElementKind>(key.kind)) {
        case ElementKind::Object:
            return "object " + a;
        case ElementKind::Wall:
            return "wall " + cell;
        case ElementKind::Tile:
            return "tile " + cell;
        case ElementKind::Waypoint:
            return "waypoint " + a;
        case ElementKind::Polygon:
            return "polygon #" + a;
        case ElementKind::Group:
            return "group #" + a;
        case ElementKind::Script:
            return key.name == "*" ? "the script" : "script function " + key.name;
        case ElementKind::MapInfo:
            return "the map info";
    }
    return "element";
}

void putElementKey(ByteWriter& w, const ElementKey& key) {
    w.putU8(key.kind);
    w.putU32(static_cast<std::uint32_t>(key.a));
    w.putU32(static_cast<std::uint32_t>(key.b));
    w.putString16(key.name);
}

namespace {

template <class BadKind>
ElementKey readKey(ByteReader& r, BadKind badKind) {
    ElementKey key;
    key.kind = r.u8();
    if (key.kind > lastElementKind)
        badKind();
    key.a = static_cast<std::int32_t>(r.u32());
    key.b = static_cast<std::int32_t>(r.u32());
    key.name = r.string(r.u16());
    return key;
}

std::int32_t signedOf(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

ElementKey objectKey(const MapDocument& doc, std::uint32_t id) {
    return elementKey(ElementKind::Object, signedOf(doc.topOwner(id)));
}

// A corner's place: through the point table, (-1, -1) for an id it lacks.
std::pair<float, float> cornerAt(const std::vector<map::PolygonPoint>& points, std::uint32_t id) {
    for (const map::PolygonPoint& p : points)
        if (p.id == id)
            return {p.x, p.y};
    return {-1.0f, -1.0f};
}

bool samePolygon(const Polygon& a, const std::vector<map::PolygonPoint>& aPoints, const Polygon& b,
                 const std::vector<map::PolygonPoint>& bPoints) {
    if (a.name != b.name || a.ambient != b.ambient || a.minimapGroup != b.minimapGroup ||
        a.playerEnter != b.playerEnter || a.monsterEnter != b.monsterEnter || a.flags != b.flags ||
        a.corners.size() != b.corners.size())
        return false;
    for (std::size_t i = 0; i < a.corners.size(); ++i) {
        const auto pa = cornerAt(aPoints, a.corners[i]);
        const auto pb = cornerAt(bPoints, b.corners[i]);
        if (!(pa.first == pb.first && pa.second == pb.second))
            return false;
    }
    return true;
}

// The keys of the document's records that a whole-list op changes or drops.
template <class Same>
void listKeys(ElementKind kind, const std::vector<std::uint32_t>& docKeys, std::size_t docRecords,
              const std::vector<std::uint32_t>& opOwnKeys, std::size_t opRecords, Same same, ElementKeys& out) {
    std::vector<std::uint32_t> opKeys = opOwnKeys;
    if (opKeys.empty())
        for (std::size_t i = 0; i < opRecords; ++i)
            opKeys.push_back(i < docKeys.size() ? docKeys[i] : 0);
    const std::size_t n = std::min(docKeys.size(), docRecords);
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<std::size_t> pos = keyPosition(opKeys, docKeys[i]);
        if (pos && *pos < opRecords && same(*pos, i))
            continue;
        out.insert(elementKey(kind, signedOf(docKeys[i])));
    }
}

} // namespace

ElementKey readElementKey(ByteReader& r) {
    return readKey(r, [] { throw FormatError("map editor session: unknown element kind"); });
}

ElementKey readLockTableKey(ByteReader& r) {
    return readKey(r, [&r] { r.fail("unknown element kind"); });
}

ElementKeys touchedElements(const MapDocument& doc, const Edit& edit) {
    ElementKeys keys;
    auto exists = [&](std::uint32_t id) { return doc.objects.contains(id); };
    auto addCarrier = [&](const DocObject& object) {
        if (object.carrier != 0 && exists(object.carrier))
            keys.insert(objectKey(doc, object.carrier));
    };
    const ElementKey mapInfo = elementKey(ElementKind::MapInfo);
    for (const Op& op : edit.ops)
        std::visit(Overload{
                       [&](const WallsOp& o) {
                           for (const WallChange& c : o.changes)
                               keys.insert(elementKey(ElementKind::Wall, c.cell.x, c.cell.y));
                       },
                       [&](const TilesOp& o) {
                           for (const TileChange& c : o.changes)
                               keys.insert(elementKey(ElementKind::Tile, c.x, c.y));
                       },
                       [&](const AddObjectsOp& o) {
                           for (const ObjectEntry& e : o.objects)
                               addCarrier(e.object);
                       },
                       [&](const RemoveObjectsOp& o) {
                           for (std::uint32_t id : o.ids)
                               if (exists(id))
                                   keys.insert(objectKey(doc, id));
                       },
                       [&](const ReplaceObjectsOp& o) {
                           for (const ObjectEntry& e : o.objects) {
                               if (exists(e.id))
                                   keys.insert(objectKey(doc, e.id));
                               addCarrier(e.object);
                           }
                       },
                       [&](const MoveObjectsOp& o) {
                           for (const ObjectMove& m : o.moves)
                               if (exists(m.id))
                                   keys.insert(objectKey(doc, m.id));
                       },
                       [&](const WaypointsOp& o) {
                           for (const WaypointChange& c : o.changes)
                               if (std::any_of(doc.wayPoints.waypoints.begin(), doc.wayPoints.waypoints.end(),
                                               [&](const map::Waypoint& w) { return w.id == c.id; }))
                                   keys.insert(elementKey(ElementKind::Waypoint, signedOf(c.id)));
                       },
                       [&](const MapInfoOp&) { keys.insert(mapInfo); },
                       [&](const AmbientOp&) { keys.insert(mapInfo); },
                       [&](const MapIntroOp&) { keys.insert(mapInfo); },
                       [&](const DebugDataOp&) { keys.insert(mapInfo); },
                       [&](const PolygonsOp& o) {
                           const auto& mine = doc.polygons.polygons;
                           listKeys(
                               ElementKind::Polygon, doc.polygonIds, mine.size(), o.ids, o.polygons.size(),
                               [&](std::size_t p, std::size_t i) {
                                   return samePolygon(o.polygons[p], o.points, mine[i], doc.polygons.points);
                               },
                               keys);
                       },
                       [&](const GroupsOp& o) {
                           const auto& mine = doc.groupData.groups;
                           listKeys(
                               ElementKind::Group, doc.groupIds, mine.size(), o.ids, o.groups.size(),
                               [&](std::size_t p, std::size_t i) { return o.groups[p] == mine[i]; }, keys);
                       },
                       [&](const ScriptObjectOp&) { keys.insert(wholeScriptKey()); },
                       [&](const SectionsOp&) {},
                       [&](const ScriptSourceOp&) { keys.insert(wholeScriptKey()); },
                   },
                   op);
    return keys;
}

} // namespace qor::mapedit
