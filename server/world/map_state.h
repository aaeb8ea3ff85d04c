#pragma once

// The static data a map brings into the world besides its objects: the wall
// records of the 23-unit wall grid, the floor of the 128 x 128 tile grid, the
// wall materials and the scenery that never becomes a world object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor::map {
struct ObjectXfer;
}

namespace qor::server {

// The record of one wall cell. Records are looked up by cell every time:
// magic walls erase cells during the map, so none is held across frames.
struct WallCell {
    std::uint8_t material = 0;
    std::uint8_t facing = 0; // shape 0 to 12
    std::uint8_t variation = 0;
    std::uint8_t health = 0;
    // The wall's place among the entries of the map's breakable list (or,
    // for a secret wall that is not breakable, of its secret list), every
    // entry counted, usable or not: the place by which a client, reading
    // the same lists, names the wall.
    std::int16_t listIndex = -1;
    // A secret wall's place among the entries of the secret list, counted
    // the same way: the key of its open and shut messages.
    std::int16_t secretIndex = -1;
    std::uint8_t secret = 0, breakable = 0, window = 0, broken = 0;
    std::uint32_t doorId = 0;
    // Made for its door alone (the map has no wall there): it leaves with
    // the door.
    std::uint8_t doorOnly = 0;
    std::uint8_t state = 1; // secret walls: 1 shut, 2 closing, 3 open, 4 opening
    std::uint8_t openness = 0;
    std::uint8_t secretFlags = 0;
    std::uint32_t wait = 0;
    std::uint32_t timer = 0;
    std::uint32_t seenBy = 0;
    // Set once the cell is in the world's changedWalls.
    std::uint8_t changeNoted = 0;
    std::uint8_t mapFlag = 0;
    std::uint8_t seventh = 0;
    std::int32_t serial = 0;
};

struct FloorEdge {
    std::uint16_t first = 0;
    std::uint8_t kindByteB = 0, kindByteA = 0;
    std::uint8_t last = 0;
};

struct FloorTile {
    std::uint16_t kind = 0xFFFF; // none
    std::vector<FloorEdge> edges;
};

struct FloorCell {
    FloorTile top, bottom;
};

// The last floor half a caller asked about (World::floorTypeAt): its place
// as the cell's index times two plus one for the top half, and its kind.
struct FloorMemo {
    std::uint32_t half = ~0u;
    std::int32_t kind = 0;
};

// Map scenery kept only to be written back with the map.
struct StaticObject {
    std::uint16_t typeNumber = 0;
    std::string typeName;
    std::shared_ptr<const qor::map::ObjectXfer> record;
};

inline constexpr int wallGridSize = 256;
inline constexpr int floorGridSize = 128;

} // namespace qor::server
