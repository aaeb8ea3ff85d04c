#pragma once

// One edit of each op kind, in kind order, over types of the fixture thing
// database: for the codec's round trips and the fuzz target's seeds.

#include "mapedit/edits/edit.h"

#include <vector>

namespace qor::mapedit::testing {

inline DocObject sampleObject(std::uint32_t carrier) {
    DocObject o;
    o.typeName = "Chest";
    o.recordVersion = 60;
    o.header.version = 64;
    o.header.extent = 12;
    o.header.x = 100.5f;
    o.header.y = 200.25f;
    o.header.detailsFlag = 1;
    o.header.details = map::ObjectDetails{};
    o.header.details->scriptName = "chest";
    o.header.details->onPickup = map::ScriptHandler{};
    o.header.details->decay = 3;
    o.carrier = carrier;
    o.order = 0x100000002ull;
    o.pad = {1, 2, 3};
    o.sizeHigh = 9;
    o.tocId = 4;
    return o;
}

inline std::vector<Edit> sampleEdits() {
    WallState wall;
    wall.wall = {3, 4, 1, 2, 0, 100, 7};
    wall.hasSecret = true;
    wall.secret = {3, 4, 5, 1, 1, 0, 30, 1};
    wall.window = true;
    qor::map::FloorTile tile;
    tile.tile = 1;
    tile.variation = 2;
    tile.edges = {{0, 1, 0, 3}};
    qor::map::Waypoint point;
    point.id = 9;
    point.x = 10;
    point.y = 20;
    point.name = "gate";
    point.flags = 1;
    point.links = {{2, 0x80}};
    Polygon room;
    room.name = "room";
    room.ambient = {1, 2, 3};
    room.minimapGroup = 100;
    room.corners = {1, 2, 3};
    room.flags = 1;
    const std::vector<map::PolygonPoint> points = {{1, 0, 0}, {2, 10, 0}, {3, 5, 9}};
    map::Group group;
    group.name = "guards";
    group.kind = 1;
    group.id = 3;
    group.members = {1, 2};
    map::MapInfo info;
    info.title[0] = 'T';
    info.gameTypes = 4;
    return {
        {"walls", {WallsOp{{{{3, 4}, wall, 0, -1, 2}, {{5, 5}, std::nullopt}}}}},
        {"tiles", {TilesOp{{{1, -1, tile}, {4, 6, std::nullopt}}}}},
        {"add", {AddObjectsOp{{{7, sampleObject(0)}, {8, sampleObject(7)}}}}},
        {"remove", {RemoveObjectsOp{{7, 1}}}},
        {"replace", {ReplaceObjectsOp{{{1, sampleObject(0)}}}}},
        {"move", {MoveObjectsOp{{{1, -5.5f, 700}}}}},
        {"waypoints", {WaypointsOp{{{9, point, 0, true}, {2, std::nullopt, -1, false}}}}},
        {"info", {MapInfoOp{info}}},
        {"ambient", {AmbientOp{{1, 10, 20, 30}}}},
        {"intro", {MapIntroOp{{1, "Welcome", 0}}}},
        {"debug", {DebugDataOp{{1, {{"key", "value"}}}}}},
        {"polygons", {PolygonsOp{4, points, {room}, {5}, map::Polygons{4, points, {}}, {}}}},
        {"groups", {GroupsOp{3, {group}, {2}, map::GroupData{3, {group, group}}, {2, 4}}}},
        {"script", {ScriptObjectOp{{1, {1, 2, 3}}}}},
        {"sections", {SectionsOp{{"MapInfo", "WallMap"}}}},
        {"source", {ScriptSourceOp{"print(1)"}}},
    };
}

} // namespace qor::mapedit::testing
