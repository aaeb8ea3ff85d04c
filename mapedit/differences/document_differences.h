#pragma once

// What two documents differ in, element by element: walls, floor tiles and
// static objects (those the map file fixes for every player). In a live edit
// session the working copy is the first, the published map the second.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::mapedit {

struct WallDifference {
    Cell cell;
    std::optional<WallState> first;
    std::optional<WallState> second;
};

struct TileDifference {
    FloorCell cell;
    std::optional<map::FloorTile> first;
    std::optional<map::FloorTile> second;
};

struct ObjectDifference {
    std::string typeName;
    float x = 0;
    float y = 0;
    bool inFirst = false; // the first document has this one more often
};

struct PendingDiff {
    std::vector<WallDifference> walls;
    std::vector<TileDifference> tiles;
    std::vector<ObjectDifference> objects;
};

// A static object's place: type name, then x, then y. Positions order by
// their IEEE total order, so a NaN read from a map still has its place.
struct StaticKey {
    std::string typeName;
    float x = 0;
    float y = 0;
};
struct StaticKeyLess {
    bool operator()(const StaticKey& a, const StaticKey& b) const;
};
using StaticObjectCounts = std::map<StaticKey, std::size_t, StaticKeyLess>;

PendingDiff diffDocuments(const MapDocument& first, const MapDocument& second, const things::ThingDb& things);
// How many static objects stand at each type and place.
StaticObjectCounts staticObjectCounts(const MapDocument& doc, const things::ThingDb& things);
// Whether the object, or the top of the chain of objects carrying it, is
// static; false for a chain that loops or runs past 64 objects.
bool isStaticObject(const MapDocument& doc, std::uint32_t id, const things::ThingDb& things);
bool isStaticInEither(const MapDocument& first, const MapDocument& second, std::uint32_t id,
                      const things::ThingDb& things);
// The objects of a publish that keeps the players' map: static objects as
// published, every other object from the working copy.
std::map<std::uint32_t, DocObject> publishedObjects(const MapDocument& published, const MapDocument& working,
                                                    const things::ThingDb& things);

} // namespace qor::mapedit
