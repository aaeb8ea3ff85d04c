// The map a generator writes: the stock map's records, already in their
// stock layouts, that the conversion into map sections only renders. It
// hands out the numbers objects, waypoints, types and groups are named by,
// checks the map's bounds, and keeps the map script. One build, one thread.
#pragma once

#include "modes/mapgen/cells.h"
#include "modes/mapgen/map_script.h"

#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_record.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapgen {

class CellMap;
struct Minstd;

// An object's kinds written as hexadecimal text (after an at sign in a type
// name, or a script's argument), read as std::stoul reads base 16: its low
// 32 bits. Text that holds no such number is refused with a FormatError.
std::uint32_t hexKinds(const std::string& text);

// What `thing` is told about one object beside its type and place.
struct ThingSpec {
    std::string name;
    bool enabled = true;
    std::uint32_t status = 0;
    std::string onDeath;
    std::optional<map::xfer::Trigger> trigger;
    std::optional<map::xfer::Glyph> glyph;
    std::optional<map::xfer::Hole> hole;
    std::optional<map::xfer::Door> door;
    std::optional<map::xfer::Mover> mover;
    std::optional<map::xfer::Transporter> transporter;
    std::optional<map::xfer::InvisibleLight> light;

    bool hasPart() const { return trigger || glyph || hole || door || mover || transporter || light; }
};

inline constexpr float kMapWorldMax = 5888;

// FormatError "mapgen: <label> at <x>, <y> is off the map (0 to 5888)".
void checkWorldPoint(std::string_view label, float x, float y);
// FormatError "mapgen: <label> at cell <x>, <y> is off the map (0 to 255)".
void checkCell(std::string_view label, Cell cell);

// FormatError for a teleporter or light type written without its part.
void requireKindSpec(std::string_view type, std::string_view xfer);

class MapWriter {
public:
    explicit MapWriter(const things::ThingDb& things);
    MapWriter(const MapWriter&) = delete;
    MapWriter& operator=(const MapWriter&) = delete;

    const things::ThingDb& things() const { return things_; }

    bool hasType(const std::string& name) const;
    // The type exists and has no XFER line or "DefaultXfer".
    bool isPlain(const std::string& name) const;
    // CLASS and SUBCLASS bits; FormatError "mapgen: no thing named <name>".
    map::XferTypeBits typeBits(const std::string& name) const;
    // Files the record under its type; it must read back as its type's kind.
    void addRecord(const std::string& name, const map::ObjectXfer& record);

    // The object writers; each takes the next extent at its fixed step.
    void object(const std::string& type, std::optional<std::uint32_t> kinds, const std::string& onDeath, float x,
                float y);
    void bare(const std::string& type, float x, float y);
    void sign(const std::string& type, float x, float y);
    void exit(const std::string& type, float x, float y);
    std::uint32_t thing(const std::string& type, const ThingSpec& spec, float x, float y);

    std::uint32_t waypoint(const std::string& name, float x, float y);
    // std::out_of_range "mapgen: no waypoint N" unless both exist.
    void link(std::uint32_t a, std::uint32_t b);
    void objectGroup(const std::string& name, const std::vector<std::uint32_t>& extents);
    void wallGroup(const std::string& name, const std::vector<Cell>& cells);
    void secretWall(Cell cell, bool open);

    // The wall and floor stores, each replaced whole or left as it was.
    void walls(const CellMap& plan, std::int64_t wallSet);
    void floors(const CellMap& plan, const CellMap& layers, std::optional<std::int64_t> edge, Minstd& stream);
    // Positions in the thing database's lists; FormatError "mapgen: no ...".
    std::uint32_t floorIndex(std::string_view name) const;
    std::uint32_t wallIndex(std::string_view name) const;
    std::uint32_t edgeIndex(std::string_view name) const;

    std::uint32_t nextExtent = 1;
    std::uint32_t ambient = 0;
    MapScript& script() { return script_; }
    const MapScript& script() const { return script_; }

    const map::WallMap& wallStore() const { return walls_; }
    const map::FloorMap& floorStore() const { return floors_; }
    const map::ObjectToc& typeTable() const { return toc_; }
    const map::ObjectData& records() const { return records_; }
    const map::GroupData& groups() const { return groups_; }
    const map::SecretWalls& secretWalls() const { return secrets_; }
    const map::WayPoints& waypoints() const { return waypoints_; }
    // Teleporter extent to its partner's (0 for none), by extent.
    const std::map<std::uint32_t, std::uint32_t>& teleporters() const { return teleporters_; }

    // The bytes the writer and its script have grown by; the natives count
    // the growth of each call against the generator's memory guard.
    std::uint64_t grownBytes() const { return grown_ + wallBytes_ + floorBytes_ + script_.grownBytes(); }

private:
    const things::ThingType& requireType(const std::string& name) const;
    std::uint32_t nextGroupId() const;

    const things::ThingDb& things_;
    map::WallMap walls_;
    map::FloorMap floors_;
    map::ObjectToc toc_;
    std::map<std::string, std::uint16_t, std::less<>> typeIndex_;
    map::ObjectData records_;
    map::GroupData groups_;
    map::SecretWalls secrets_;
    map::WayPoints waypoints_;
    MapScript script_;
    std::map<std::uint32_t, std::uint32_t> teleporters_;
    std::uint64_t grown_ = 0;
    std::uint64_t wallBytes_ = 0;
    std::uint64_t floorBytes_ = 0;
};

} // namespace qor::mapgen
