#pragma once

// An edit: a labelled list of operations on a map document. An operation
// carries only the new state of what it touches; applying it captures the
// old state into its inverse, which has the same form.

#include "mapedit/document/map_document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace qor::mapedit {

struct WallChange {
    Cell cell;
    std::optional<WallState> state; // none: the cell has no wall afterwards
    // Where the cell's secret, breakable and window entries go when the
    // state asks for them; -1 (or at or past the end) is the end.
    std::int32_t secretIndex = -1;
    std::int32_t destructableIndex = -1;
    std::int32_t windowIndex = -1;
    // A cell's entries past the first of each list, each with the place it
    // goes to, in rising order: a removal takes every entry of its cell, and
    // its inverse puts every one back where it stood. Placed after the
    // first, and only when the state asks for that list.
    struct PlacedSecret {
        std::int32_t index = -1;
        map::SecretWall secret;

        bool operator==(const PlacedSecret&) const = default;
    };
    std::vector<PlacedSecret> moreSecrets{};
    std::vector<std::int32_t> moreDestructable{};
    std::vector<std::int32_t> moreWindows{};

    bool operator==(const WallChange&) const = default;
};

struct TileChange {
    std::int16_t x = 0; // world tile coordinates; y may be -1
    std::int16_t y = 0;
    std::optional<map::FloorTile> tile; // none clears the tile

    bool operator==(const TileChange&) const = default;
};

struct ObjectEntry {
    std::uint32_t id = 0;
    DocObject object;

    bool operator==(const ObjectEntry&) const = default;
};

struct ObjectMove {
    std::uint32_t id = 0;
    float x = 0;
    float y = 0;

    bool operator==(const ObjectMove&) const = default;
};

struct WaypointChange {
    std::uint32_t id = 0;
    std::optional<map::Waypoint> waypoint; // none deletes it
    // Its place in the list: below 0 where it stood (the end for a new one).
    std::int32_t index = -1;
    // Made under an id its sender picked; the session host merges such ids.
    bool created = false;

    bool operator==(const WaypointChange&) const = default;
};

struct WallsOp {
    std::vector<WallChange> changes;
    bool operator==(const WallsOp&) const = default;
};
struct TilesOp {
    std::vector<TileChange> changes;
    bool operator==(const TilesOp&) const = default;
};
struct AddObjectsOp {
    std::vector<ObjectEntry> objects;
    bool operator==(const AddObjectsOp&) const = default;
};
struct RemoveObjectsOp {
    std::vector<std::uint32_t> ids; // each with everything it carries
    bool operator==(const RemoveObjectsOp&) const = default;
};
struct ReplaceObjectsOp {
    std::vector<ObjectEntry> objects;
    bool operator==(const ReplaceObjectsOp&) const = default;
};
struct MoveObjectsOp {
    std::vector<ObjectMove> moves;
    bool operator==(const MoveObjectsOp&) const = default;
};
struct WaypointsOp {
    std::vector<WaypointChange> changes;
    bool operator==(const WaypointsOp&) const = default;
};
struct MapInfoOp {
    map::MapInfo info;
    bool operator==(const MapInfoOp&) const = default;
};
struct AmbientOp {
    map::AmbientData ambient;
    bool operator==(const AmbientOp&) const = default;
};
struct MapIntroOp {
    map::MapIntro intro;
    bool operator==(const MapIntroOp&) const = default;
};
struct DebugDataOp {
    map::DebugData debugData;
    bool operator==(const DebugDataOp&) const = default;
};
// The whole Polygons section with the document ids of its polygons (empty:
// kept by position, extra ones numbered afresh). `base` and `baseIds` are
// the section as the op's maker saw it, for the edit session's merges.
struct PolygonsOp {
    std::uint16_t version = 4;
    std::vector<map::PolygonPoint> points;
    std::vector<Polygon> polygons;
    std::vector<std::uint32_t> ids;
    std::optional<map::Polygons> base;
    std::vector<std::uint32_t> baseIds;
    bool operator==(const PolygonsOp&) const = default;
};
struct GroupsOp {
    std::uint16_t version = 3;
    std::vector<map::Group> groups;
    std::vector<std::uint32_t> ids;
    std::optional<map::GroupData> base;
    std::vector<std::uint32_t> baseIds;
    bool operator==(const GroupsOp&) const = default;
};
struct ScriptObjectOp {
    map::ScriptObject script;
    bool operator==(const ScriptObjectOp&) const = default;
};
struct SectionsOp {
    std::vector<std::string> names; // the whole section list
    bool operator==(const SectionsOp&) const = default;
};
struct ScriptSourceOp {
    std::optional<std::string> source;
    bool operator==(const ScriptSourceOp&) const = default;
};

// The alternatives' indices are the kind bytes of the op format, shared
// with the edit session's peers: never reorder them.
using Op = std::variant<WallsOp, TilesOp, AddObjectsOp, RemoveObjectsOp, ReplaceObjectsOp, MoveObjectsOp, WaypointsOp,
                        MapInfoOp, AmbientOp, MapIntroOp, DebugDataOp, PolygonsOp, GroupsOp, ScriptObjectOp, SectionsOp,
                        ScriptSourceOp>;

inline constexpr std::size_t opKindCount = std::variant_size_v<Op>;

template <class T, std::size_t I = 0>
consteval std::size_t opKindOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Op>, T>)
        return I;
    else
        return opKindOf<T, I + 1>();
}

static_assert(opKindOf<WallsOp>() == 0 && opKindOf<TilesOp>() == 1 && opKindOf<AddObjectsOp>() == 2 &&
              opKindOf<RemoveObjectsOp>() == 3 && opKindOf<ReplaceObjectsOp>() == 4 && opKindOf<MoveObjectsOp>() == 5 &&
              opKindOf<WaypointsOp>() == 6 && opKindOf<MapInfoOp>() == 7 && opKindOf<AmbientOp>() == 8 &&
              opKindOf<MapIntroOp>() == 9 && opKindOf<DebugDataOp>() == 10 && opKindOf<PolygonsOp>() == 11 &&
              opKindOf<GroupsOp>() == 12 && opKindOf<ScriptObjectOp>() == 13 && opKindOf<SectionsOp>() == 14 &&
              opKindOf<ScriptSourceOp>() == 15 && opKindCount == 16);

struct Edit {
    std::string label;
    std::vector<Op> ops;

    // True when applying it could change nothing: every op is a list kind
    // (0 to 6) without elements.
    bool empty() const;

    bool operator==(const Edit&) const = default;
};

// The memory an edit holds, as the undo history counts it: a fixed size per
// element plus the few variable amounts that can grow large.
std::uint64_t editSize(const Edit& edit);

} // namespace qor::mapedit
