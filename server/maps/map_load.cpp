// The static data of a map read into a fresh world: waypoints, floor, walls
// with their secret, breakable and window properties, wall materials,
// polygons and groups, and the links among the map's objects.

#include "server/motion/path_search.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/polygons.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qor::server {

using namespace object_class;

namespace {

FloorTile floorHalf(const std::vector<qor::things::EdgeRecord>& edgeKinds, const qor::map::FloorTile& tile) {
    FloorTile out;
    out.kind = tile.tile;
    for (const auto& e : tile.edges) {
        FloorEdge edge;
        edge.first = e.tile;
        if (e.edge < edgeKinds.size()) {
            edge.kindByteB = edgeKinds[e.edge].extraByte2;
            edge.kindByteA = edgeKinds[e.edge].extraByte1;
        }
        edge.last = e.direction;
        out.edges.push_back(edge);
    }
    return out;
}

std::uint64_t packCell(std::uint32_t x, std::uint32_t y) {
    return std::uint64_t{x} | (std::uint64_t{y} << 32);
}

} // namespace

void World::noteDoorCell(const ServerObject& door) {
    const double theta = (225.0 + 11.25 * (door.doorSwing & 31)) * 3.14159265358979323846 / 180.0;
    const auto dx = static_cast<std::int32_t>(std::lround(32.0 * std::cos(theta)));
    const auto dy = static_cast<std::int32_t>(std::lround(32.0 * std::sin(theta)));
    constexpr double k = static_cast<double>(1.0f / 23.0f);
    const double cx = std::trunc((static_cast<double>(door.x) + dx / 2) * k);
    const double cy = std::trunc((static_cast<double>(door.y) + dy / 2) * k);
    if (!(cx >= 0 && cx < wallGridSize && cy >= 0 && cy < wallGridSize))
        return;
    const auto [cell, made] = makeWallCell(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy));
    cell->doorId = door.id;
    if (made)
        cell->doorOnly = 1;
    noteWallChange();
    // The searches' list of doors in wall cells is read again.
    if (navGrid)
        navGrid->doorsKnown = false;
}

void World::linkElevators(const std::vector<std::uint32_t>& ids) {
    // Taken from the last placed to the first: where two elevators name one
    // shaft, the one placed first is linked last and keeps it.
    std::vector<ServerObject*> shafts, elevators;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        ServerObject* o = storedObject(*it);
        if (!o)
            continue;
        if (o->classes & ELEVATOR_SHAFT)
            shafts.push_back(o);
        else if (o->classes & ELEVATOR)
            elevators.push_back(o);
    }
    for (ServerObject* s : shafts)
        s->partnerId = 0;
    for (ServerObject* e : elevators) {
        e->partnerId = 0;
        const std::uint32_t link = e->recordLink;
        for (ServerObject* s : shafts)
            if (s->linkId == link) {
                e->partnerId = s->id;
                s->partnerId = e->id;
                break;
            }
    }
}

void World::linkTeleporters(const std::vector<std::uint32_t>& ids) {
    std::vector<ServerObject*> kept;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        ServerObject* o = storedObject(*it);
        if (o && (o->classes & TRANSPORTER) && o->transporterData)
            kept.push_back(o);
    }
    for (ServerObject* t : kept) {
        t->transporterData->target = 0;
        if (t->recordLink == 0)
            continue;
        for (ServerObject* other : kept)
            if (other->linkId == t->recordLink) {
                t->transporterData->target = other->id;
                break;
            }
    }
}

void World::readMapSections(const qor::map::MapFile& map, const qor::things::ThingDb& things, std::uint32_t gameFlags,
                            const qor::things::GameData* gameDataTable, const qor::things::ModifierDb* modifiers,
                            const qor::things::MonsterDb* monsterTable, std::uint32_t nextSerialNumber,
                            std::uint32_t atFrame, std::vector<std::uint32_t>&& reserved) {
    // This world is fresh: the caller builds it apart from the running one
    // and discards it when anything here throws.
    reservedIds = std::move(reserved);
    flags = gameFlags;
    gameData = gameDataTable;
    modifierTable = modifiers;
    monsters = monsterTable;
    thingDb = &things;
    frame = atFrame;
    nextSerial = nextSerialNumber;
    nextObjectId = 16384;

    if (map.section("WayPoints")) {
        const auto points = map.wayPoints();
        for (const auto& p : points.waypoints) {
            Waypoint w;
            w.id = p.id;
            w.name = p.name;
            w.x = p.x;
            w.y = p.y;
            w.enabled = static_cast<std::uint8_t>(p.flags & 1);
            for (const auto& l : p.links) {
                w.links.push_back(l.target);
                w.linkClasses.push_back(l.classes);
            }
            waypoints.push_back(std::move(w));
        }
        std::unordered_map<std::uint32_t, std::size_t> firstById;
        for (std::size_t i = 0; i < waypoints.size(); ++i)
            firstById.try_emplace(waypoints[i].id, i);
        for (auto& w : waypoints)
            for (std::size_t l = 0; l < w.links.size(); ++l) {
                w.roamClasses |= w.linkClasses[l];
                if (auto t = firstById.find(w.links[l]); t != firstById.end())
                    waypoints[t->second].roamClasses |= w.linkClasses[l];
            }
        for (std::size_t i = 0; i < waypoints.size(); ++i)
            objectGrid.addWaypoint(static_cast<std::uint32_t>(i + 1), waypoints[i].x, waypoints[i].y);
    }

    std::vector<std::uint32_t> placed;
    if (map.section("ObjectTOC"))
        placed = placeMapObjects(map, things, modifiers, gameFlags, atFrame, false);

    floor.assign(floorGridSize * floorGridSize, FloorCell{});
    if (map.section("FloorMap")) {
        const auto pairs = qor::map::floorCells(map.floorMap());
        hasFloor = !pairs.empty();
        for (const auto& p : pairs) {
            if (p.x >= floorGridSize || p.y >= floorGridSize)
                continue;
            FloorCell& c = floor[static_cast<std::size_t>(p.x) * floorGridSize + p.y];
            if (p.first)
                c.top = floorHalf(things.edges, *p.first);
            if (p.second)
                c.bottom = floorHalf(things.edges, *p.second);
        }
    }
    indexFloor();
    warmNavFloors(*this);
    noTeleportKinds.assign(things.floors.size(), false);
    for (std::size_t i = 0; i < things.floors.size(); ++i) {
        const auto& n = things.floors[i].name;
        noTeleportKinds[i] = n == "WaterNoTeleport" || n == "WaterDeepNoTeleport" || n == "WaterShallowNoTeleport" ||
                             n == "WaterSwampDeepNoTeleport" || n == "WaterSwampShallowNoTeleport";
    }

    if (map.section("WallMap")) {
        for (const auto& w : map.wallMap().walls) {
            WallCell& c = *makeWallCell(w.x, w.y).first;
            c.material = w.material;
            c.facing = w.facing & 0x7F;
            c.variation = w.variant;
            c.seventh = w.extra;
            if (!c.mapFlag)
                c.mapFlag = static_cast<std::uint8_t>(w.facing >> 7);
        }
    }
    auto usable = [&](std::uint32_t x, std::uint32_t y, bool evenCell) -> WallCell* {
        if (((x + y) % 2 == 0) != evenCell || x > 0x7FFFFFFF || y > 0x7FFFFFFF)
            return nullptr;
        WallCell* c = wallCell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        return (c && !c->broken && c->doorId == 0) ? c : nullptr;
    };
    if (map.section("SecretWalls")) {
        // Every entry takes a place, an ignored one too: clients count
        // them so, and name the walls by their places.
        std::int16_t count = -1;
        for (const auto& s : map.secretWalls().walls) {
            ++count;
            WallCell* c = usable(s.x, s.y, true);
            if (!c)
                continue;
            if (!c->secret)
                secretWallCells.push_back(packCell(s.x, s.y));
            c->listIndex = count;
            c->secretIndex = count;
            c->secret = 1;
            c->secretFlags = s.flags;
            c->wait = s.wait;
            c->state = s.state;
            c->openness = s.openAmount;
            c->timer = s.timer;
            c->seenBy = s.seenBy;
            const bool startsOpen = (s.flags & 8) != 0;
            if (s.state == 0) {
                c->state = startsOpen ? 3 : 1;
                c->openness = startsOpen ? 23 : 0;
                c->seenBy = startsOpen ? 0xFFFFFFFFu : 0;
            } else if (c->state != (startsOpen ? 3 : 1)) {
                // A saved game's wall that stands otherwise than the map
                // draws it: its clients are told as of their arrival.
                noteChangedWall(s.x, s.y, *c);
            }
        }
    }
    if (map.section("DestructableWalls")) {
        std::int16_t count = -1;
        for (const auto& s : map.destructableWalls().walls) {
            ++count;
            WallCell* c = usable(s.x, s.y, true);
            if (!c)
                continue;
            if (!c->breakable)
                breakableWallCells.push_back(packCell(s.x, s.y));
            c->breakable = 1;
            c->listIndex = count;
        }
    }
    if (map.section("WindowWalls"))
        for (const auto& s : map.windowWalls().walls)
            if (WallCell* c = usable(s.x, s.y, true))
                c->window = 1;

    for (std::uint32_t id : placed)
        if (const ServerObject* o = storedObject(id); o && (o->classes & DOOR) && o->holderId == 0)
            noteDoorCell(*o);

    takeWallKinds(things.walls);
    // The records' fields and the wall kinds are all written now.
    noteWallChange();
    for (std::uint64_t packed : breakableWallCells) {
        WallCell* c = wallCell(static_cast<std::int32_t>(packed & 0xFFFFFFFF), static_cast<std::int32_t>(packed >> 32));
        if (c)
            c->health = wallMaterialHealth(c->material);
    }

    if (map.section("Polygons")) {
        const auto data = map.polygons();
        std::unordered_map<std::uint32_t, MapPolygon::Point> points;
        for (const auto& p : data.points)
            points[p.id] = {floatToInt32(p.x), floatToInt32(p.y)};
        for (const auto& p : data.polygons) {
            MapPolygon poly;
            for (std::uint32_t id : p.corners)
                if (auto it = points.find(id); it != points.end())
                    poly.points.push_back(it->second);
            if (!poly.points.empty()) {
                poly.minX = poly.maxX = poly.points[0].x;
                poly.minY = poly.maxY = poly.points[0].y;
                for (const auto& c : poly.points) {
                    poly.minX = std::min(poly.minX, c.x);
                    poly.maxX = std::max(poly.maxX, c.x);
                    poly.minY = std::min(poly.minY, c.y);
                    poly.maxY = std::max(poly.maxY, c.y);
                }
            }
            poly.minimapGroup = p.minimapGroup;
            poly.enterHandler = p.playerEnter.name;
            poly.enterNumber = static_cast<std::int32_t>(p.playerEnter.flags);
            poly.enterAtom = p.playerEnter.name.empty() ? nullptr : handlerAtom(p.playerEnter.name);
            poly.exitHandler = p.monsterEnter.name;
            poly.exitNumber = static_cast<std::int32_t>(p.monsterEnter.flags);
            poly.exitAtom = p.monsterEnter.name.empty() ? nullptr : handlerAtom(p.monsterEnter.name);
            poly.flags = data.version >= 4 ? p.flags : 0;
            polygons.push_back(std::move(poly));
        }
    }

    if (map.section("GroupData")) {
        for (const auto& g : map.groupData().groups) {
            ObjectGroup group;
            group.id = g.id;
            group.name = g.name.substr(0, std::min(g.name.find('\0'), std::size_t{75}));
            group.kind = g.kind;
            group.members.assign(g.members.rbegin(), g.members.rend());
            for (auto it = g.wallMembers.rbegin(); it != g.wallMembers.rend(); ++it)
                group.wallMembers.push_back({it->x, it->y});
            groups.push_back(std::move(group));
        }
    }

    linkElevators(placed);
    linkTeleporters(placed);
    updateGrid();
}

} // namespace qor::server
