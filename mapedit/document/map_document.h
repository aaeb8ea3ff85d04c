#pragma once

// The editor's model of one map, kept in the shape of the map file's
// sections so that a map read and written again without edits comes out
// byte for byte. Besides the content it remembers what the writer cannot
// recompute: the stored orders of walls and floor entries, header words and
// bounds that differ from the computed ones, floor entries the game would
// merge or skip, each object record's padding and size word, the type table.
// A plain value: a copy shares nothing with its source.

#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_header.h"
#include "qor/map/object_toc.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_record.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// The sixteen sections the game knows, in the order new maps list them.
inline constexpr std::array<std::string_view, 16> canonicalSections = {
    "MapInfo",   "WallMap",     "FloorMap",  "SecretWalls",  "DestructableWalls", "WayPoints",
    "DebugData", "WindowWalls", "GroupData", "ScriptObject", "AmbientData",       "Polygons",
    "MapIntro",  "ScriptData",  "ObjectTOC", "ObjectData"};

// A name's position in canonicalSections; 16 for any other name.
std::size_t canonicalIndex(std::string_view name);

// A wall cell. Cells order by y, then by x.
struct Cell {
    std::uint8_t x = 0;
    std::uint8_t y = 0;

    bool operator==(const Cell&) const = default;
    std::strong_ordering operator<=>(const Cell& o) const {
        if (auto c = y <=> o.y; c != 0)
            return c;
        return x <=> o.x;
    }
};

// A tile pair of the floor grid: column in the high byte, row in the low.
using PairKey = std::uint16_t;

constexpr PairKey pairKey(std::uint8_t column, std::uint8_t row) {
    return static_cast<PairKey>((column << 8) | row);
}
constexpr std::uint8_t pairColumn(PairKey key) {
    return static_cast<std::uint8_t>(key >> 8);
}
constexpr std::uint8_t pairRow(PairKey key) {
    return static_cast<std::uint8_t>(key & 0xFF);
}

struct Bounds {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Bounds&) const = default;
};

// The header's corner words as read, and the wall corner computed then.
struct KeptCorner {
    std::uint32_t cornerX = 0;
    std::uint32_t cornerY = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    bool operator==(const KeptCorner&) const = default;
};

// Section bounds as stored, and as computed at reading.
struct KeptBounds {
    Bounds stored;
    Bounds computed;

    bool operator==(const KeptBounds&) const = default;
};

// A tile pair whose FloorMap entries are written back as stored while the
// pair's tiles stay as they were right after reading.
struct KeptPair {
    std::vector<map::TilePair> entries; // in file order
    std::optional<map::FloorTile> odd;
    std::optional<map::FloorTile> even;

    bool operator==(const KeptPair&) const = default;
};

// One pair of the floor grid: the tile at (2c + 1, 2r - 1), then (2c, 2r).
struct TileCell {
    std::optional<map::FloorTile> odd;
    std::optional<map::FloorTile> even;

    bool operator==(const TileCell&) const = default;
};

// The floor: 128 x 128 pairs, index = row * 128 + column.
class TileGrid {
public:
    static constexpr std::size_t side = 128;
    static constexpr std::size_t cellCount = side * side;

    TileGrid();

    TileCell& operator[](std::size_t index) { return cells_[index]; }
    const TileCell& operator[](std::size_t index) const { return cells_[index]; }
    TileCell& cell(std::uint8_t column, std::uint8_t row) { return cells_[std::size_t{row} * side + column]; }
    const TileCell& cell(std::uint8_t column, std::uint8_t row) const {
        return cells_[std::size_t{row} * side + column];
    }

    // The tiles present, both slots of every cell.
    std::size_t tileCount() const;

    bool operator==(const TileGrid&) const = default;

private:
    std::vector<TileCell> cells_;
};

// A wall cell as the wall tools and operations see it: the wall record and
// whether the cell is listed among the secret, breakable and window walls.
struct WallState {
    map::Wall wall;
    map::SecretWall secret; // meaningful only with hasSecret
    bool hasSecret = false;
    bool destructable = false;
    bool window = false;

    bool operator==(const WallState&) const = default;
};

// One object of the map, carried items included.
struct DocObject {
    std::string typeName;
    std::uint16_t recordVersion = 60;
    map::ObjectHeader header = defaultHeader();
    map::XferRecord xfer = map::xfer::Default{};
    std::uint32_t carrier = 0; // the carrying object's id; 0 on the map
    std::uint64_t order = 0;   // among the objects of the same carrier
    std::vector<std::uint8_t> pad;
    std::uint32_t sizeHigh = 0;
    std::uint16_t tocId = 0; // the ObjectTOC id as read; 0 for objects added later

    static map::ObjectHeader defaultHeader() {
        map::ObjectHeader h;
        h.version = 64;
        h.detailsFlag = 1;
        return h;
    }

    // How the record kind stores a facing: 1 a door's direction code, 2 a
    // creature's direction step, 3 a sentry's beam angle, 0 none.
    int facingKind() const;
    bool isDoor() const;
    // The facing in degrees clockwise from east, [0, 360); none for kinds
    // without one.
    std::optional<double> facing() const;
    // Stores the facing rounded to the kind's steps (doors quarter turns,
    // creatures 45 degrees, sentries 5). False, changing nothing, for kinds
    // without a facing and for an angle that is not a finite number.
    bool setFacing(double degrees);
    // Turns by n of the kind's steps (doors 90 degrees, creatures 45,
    // sentries 5; negative n anticlockwise); false for kinds without a facing.
    bool rotateBySteps(int n);

    bool operator==(const DocObject&) const = default;
};

class MapDocument {
public:
    std::uint32_t magic = 0xFADEFACEu;
    std::uint32_t cornerX = 0;
    std::uint32_t cornerY = 0;
    std::vector<std::string> sections;
    map::MapInfo info;
    std::map<Cell, map::Wall> walls;
    std::uint16_t wallMapVersion = 7;
    Bounds wallMapBounds;
    std::vector<Cell> wallOrder;
    TileGrid tiles;
    std::uint16_t floorMapVersion = 4;
    Bounds floorMapBounds;
    std::vector<PairKey> floorOrder;
    std::map<PairKey, KeptPair> keptPairs;
    std::optional<KeptCorner> keptCorner;
    std::optional<KeptBounds> keptWallBounds;
    std::optional<KeptBounds> keptFloorBounds;
    map::SecretWalls secretWalls;
    map::DestructableWalls destructableWalls;
    map::WindowWalls windowWalls;
    map::WayPoints wayPoints;
    map::DebugData debugData;
    map::GroupData groupData;
    map::ScriptObject scriptObject;
    map::AmbientData ambientData;
    map::Polygons polygons;
    map::MapIntro mapIntro;
    map::ScriptData scriptData;
    std::optional<std::string> scriptSource;
    std::vector<std::uint32_t> polygonIds;
    std::vector<std::uint32_t> groupIds;
    std::uint32_t nextPolygonId = 1;
    std::uint32_t nextGroupId = 1;
    std::map<std::uint32_t, DocObject> objects;
    std::uint32_t nextObjectId = 1;
    std::uint16_t objectDataVersion = 1;
    std::optional<map::ObjectToc> objectToc;
    std::string name;
    bool stock = false;
    std::uint32_t crcWord = 0;
    std::uint64_t contentHash = 0;
    bool hashKnown = false;

    MapDocument() = default;

    // A document listing all sixteen sections, with a version 3 MapInfo.
    static MapDocument blank();

    // Lists a section name when it is missing: before the first listed name
    // that comes later in the canonical order, else at the end.
    void useSection(std::string_view sectionName);

    // The tile at world tile coordinates (x + y even, x 0 to 255, y -1 to
    // 254), or null when there is none or the coordinates are off the grid.
    const map::FloorTile* tileAt(int x, int y) const;
    map::FloorTile* tileAt(int x, int y);
    // Puts the tile into its slot (none empties it); false, changing
    // nothing, for coordinates off the grid.
    bool setTile(int x, int y, std::optional<map::FloorTile> tile);

    // Stores the wall under its own cell, replacing any there.
    void setWall(const map::Wall& wall);
    // Removes the wall and the secret, breakable and window entries of its
    // cell; false when there was no wall.
    bool removeWall(Cell cell);

    // The cell's wall with its first secret record and its listings; none
    // without a wall.
    std::optional<WallState> wallAt(Cell cell) const;

    // The smallest wall x and the smallest wall y; none without walls.
    std::optional<Cell> wallCorner() const;

    // Stores a new object and returns its id. Throws FormatError when its
    // carrier names no object or no id is left.
    std::uint32_t addObject(DocObject object);
    // Removes the object and everything it carries; false when it is absent.
    bool removeObject(std::uint32_t id);
    // The ids of the objects `owner` carries (0: those on the map), by
    // order key, then by id.
    std::vector<std::uint32_t> carriedBy(std::uint32_t owner) const;
    // The outermost carrier of an object: follows carriers at most 64 steps,
    // stopping at an id the document lacks or an object on the map, so that
    // a chain that loops still ends.
    std::uint32_t topOwner(std::uint32_t id) const;

    std::optional<std::size_t> polygonIndex(std::uint32_t id) const;
    std::optional<std::size_t> groupIndex(std::uint32_t id) const;
    // One more than the largest header extent; 1 without objects.
    std::uint32_t nextExtent() const;

    bool operator==(const MapDocument&) const = default;
};

} // namespace qor::mapedit
