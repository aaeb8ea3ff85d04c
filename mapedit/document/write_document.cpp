#include "mapedit/document/write_document.h"

#include "mapedit/document/content_hash.h"
#include "mapedit/document/object_sections.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

namespace qor::mapedit {

namespace {

template <class List>
std::optional<Bounds> boundsOf(const List& list) {
    if (list.empty())
        return std::nullopt;
    std::uint32_t minX = 255, minY = 255, maxX = 0, maxY = 0;
    for (const auto& e : list) {
        minX = std::min<std::uint32_t>(minX, e.x);
        minY = std::min<std::uint32_t>(minY, e.y);
        maxX = std::max<std::uint32_t>(maxX, e.x);
        maxY = std::max<std::uint32_t>(maxY, e.y);
    }
    return Bounds{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// The header bounds to write: computed over the list, unless the file
// stored others and the list still has the bounds it had at reading.
Bounds headerBounds(const std::optional<Bounds>& computed, const Bounds& asRead,
                    const std::optional<KeptBounds>& kept) {
    if (!computed)
        return asRead;
    if (kept && *computed == kept->computed)
        return kept->stored;
    return *computed;
}

map::TilePair mergedEntry(const MapDocument& doc, PairKey key) {
    const TileCell& c = doc.tiles.cell(pairColumn(key), pairRow(key));
    return map::TilePair{pairColumn(key), pairRow(key), c.odd, c.even};
}

bool hasContent(const MapDocument& doc, std::string_view name) {
    switch (canonicalIndex(name)) {
        case 1:
            return !doc.walls.empty();
        case 2:
            return doc.tiles.tileCount() > 0;
        case 3:
            return !doc.secretWalls.walls.empty();
        case 4:
            return !doc.destructableWalls.walls.empty();
        case 5:
            return !doc.wayPoints.waypoints.empty();
        case 6:
            return !doc.debugData.pairs.empty();
        case 7:
            return !doc.windowWalls.walls.empty();
        case 8:
            return !doc.groupData.groups.empty();
        case 11:
            return !doc.polygons.points.empty() || !doc.polygons.polygons.empty();
        case 12:
            return !doc.mapIntro.text.empty();
        case 14:
        case 15:
            return !doc.objects.empty();
        default:
            return false; // MapInfo, ScriptObject, AmbientData, ScriptData are never added
    }
}

// The Polygons record as written: version 4 when a flag needs it, points
// numbered 1, 2, 3, ... in list order and corners following them.
map::Polygons renumberedPolygons(const MapDocument& doc) {
    map::Polygons p = doc.polygons;
    if (p.version <= 3 && std::any_of(p.polygons.begin(), p.polygons.end(), [](const auto& q) { return q.flags != 0; }))
        p.version = 4;
    std::unordered_map<std::uint32_t, std::uint32_t> renamed;
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        renamed[p.points[i].id] = static_cast<std::uint32_t>(i + 1);
        p.points[i].id = static_cast<std::uint32_t>(i + 1);
    }
    for (auto& poly : p.polygons)
        for (std::uint32_t& corner : poly.corners)
            if (auto it = renamed.find(corner); it != renamed.end())
                corner = it->second;
    return p;
}

} // namespace

std::optional<Bounds> cellBounds(std::span<const map::Wall> list) {
    return boundsOf(list);
}

std::optional<Bounds> cellBounds(std::span<const map::TilePair> list) {
    return boundsOf(list);
}

std::optional<Bounds> wallBounds(const MapDocument& doc) {
    // The written list holds every wall once, in another order: its bounds
    // are the walls' own, without the copy.
    if (doc.walls.empty())
        return std::nullopt;
    std::uint32_t minX = 255, minY = 255, maxX = 0, maxY = 0;
    for (const auto& [cell, wall] : doc.walls) {
        minX = std::min<std::uint32_t>(minX, wall.x);
        minY = std::min<std::uint32_t>(minY, wall.y);
        maxX = std::max<std::uint32_t>(maxX, wall.x);
        maxY = std::max<std::uint32_t>(maxY, wall.y);
    }
    return Bounds{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

std::vector<map::Wall> wallList(const MapDocument& doc) {
    std::vector<map::Wall> out;
    out.reserve(doc.walls.size());
    std::set<Cell> taken;
    for (const Cell& cell : doc.wallOrder) {
        auto it = doc.walls.find(cell);
        if (it != doc.walls.end() && taken.insert(cell).second)
            out.push_back(it->second);
    }
    for (const auto& [cell, wall] : doc.walls)
        if (!taken.contains(cell))
            out.push_back(wall);
    return out;
}

namespace {

// The floor's entries in the order they are written: the read order first,
// a kept pair's stored entries while its cell is as read, then every other
// cell with tiles, row by row. `take` gets each entry's position and either
// the stored entry or, for null, the cell's own merged one.
template <class Take>
void walkFloorEntries(const MapDocument& doc, Take&& take) {
    std::vector<bool> written(TileGrid::cellCount, false);
    std::unordered_map<PairKey, std::size_t> used; // stored entries taken per kept pair
    auto index = [](PairKey key) { return std::size_t{pairRow(key)} * TileGrid::side + pairColumn(key); };
    for (PairKey key : doc.floorOrder) {
        if (pairColumn(key) >= TileGrid::side || pairRow(key) >= TileGrid::side)
            continue;
        const TileCell& now = doc.tiles[index(key)];
        auto kept = doc.keptPairs.find(key);
        if (kept != doc.keptPairs.end() && now.odd == kept->second.odd && now.even == kept->second.even) {
            std::size_t& n = used[key];
            if (n < kept->second.entries.size()) {
                const map::TilePair& stored = kept->second.entries[n++];
                take(stored.x, stored.y, &stored);
            }
            written[index(key)] = true;
            continue;
        }
        if (written[index(key)] || (!now.odd && !now.even))
            continue;
        take(pairColumn(key), pairRow(key), nullptr);
        written[index(key)] = true;
    }
    for (std::uint8_t row = 0; row < TileGrid::side; ++row)
        for (std::uint8_t column = 0; column < TileGrid::side; ++column) {
            const std::size_t i = std::size_t{row} * TileGrid::side + column;
            if (!written[i] && (doc.tiles[i].odd || doc.tiles[i].even))
                take(column, row, nullptr);
        }
}

} // namespace

std::vector<map::TilePair> floorList(const MapDocument& doc) {
    std::vector<map::TilePair> out;
    out.reserve(doc.floorOrder.size());
    walkFloorEntries(doc, [&](std::uint32_t x, std::uint32_t y, const map::TilePair* stored) {
        out.push_back(stored ? *stored
                             : mergedEntry(doc, pairKey(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))));
    });
    return out;
}

std::optional<Bounds> floorBounds(const MapDocument& doc) {
    // The list's bounds without copying its tiles: opening a map asks for them.
    bool any = false;
    std::uint32_t minX = 255, minY = 255, maxX = 0, maxY = 0;
    walkFloorEntries(doc, [&](std::uint32_t x, std::uint32_t y, const map::TilePair*) {
        any = true;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    });
    if (!any)
        return std::nullopt;
    return Bounds{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

map::MapFile writeSections(const MapDocument& doc, const things::ThingDb& things) {
    map::MapFile out;
    out.magic = doc.magic;
    out.crc = 0;
    if (const auto corner = doc.wallCorner()) {
        out.minWallX = corner->x;
        out.minWallY = corner->y;
        if (doc.keptCorner && corner->x == doc.keptCorner->x && corner->y == doc.keptCorner->y) {
            out.minWallX = doc.keptCorner->cornerX;
            out.minWallY = doc.keptCorner->cornerY;
        }
    } else {
        out.minWallX = doc.cornerX;
        out.minWallY = doc.cornerY;
    }
    for (const auto& [cell, wall] : doc.walls)
        if (wall.x != cell.x || wall.y != cell.y)
            throw FormatError("map editor: a wall's coordinates don't match its cell");

    std::vector<std::string> names = doc.sections;
    for (std::string_view name : canonicalSections) {
        if (std::find(names.begin(), names.end(), name) != names.end() || !hasContent(doc, name))
            continue;
        const std::size_t index = canonicalIndex(name);
        auto at =
            std::find_if(names.begin(), names.end(), [&](const std::string& s) { return canonicalIndex(s) > index; });
        names.insert(at, std::string(name));
    }
    if (!doc.objects.empty()) {
        const auto data = std::find(names.begin(), names.end(), "ObjectData");
        const auto toc = std::find(names.begin(), names.end(), "ObjectTOC");
        if (data != names.end() && (toc == names.end() || toc > data))
            throw FormatError("map editor: ObjectTOC must come before ObjectData");
    }

    std::optional<ObjectSections> objects;
    out.sections.reserve(names.size());
    for (const std::string& name : names) {
        std::vector<std::uint8_t> bytes;
        switch (canonicalIndex(name)) {
            case 0:
                bytes = map::writeMapInfo(doc.info);
                break;
            case 1: {
                map::WallMap m;
                m.walls = wallList(doc);
                const Bounds b = headerBounds(cellBounds(m.walls), doc.wallMapBounds, doc.keptWallBounds);
                m.version = doc.wallMapVersion;
                m.baseX = b.left, m.baseY = b.top, m.width = b.width, m.height = b.height;
                bytes = map::writeWallMap(m);
                break;
            }
            case 2: {
                map::FloorMap m;
                m.pairs = floorList(doc);
                const Bounds b = headerBounds(cellBounds(m.pairs), doc.floorMapBounds, doc.keptFloorBounds);
                m.version = doc.floorMapVersion;
                m.baseX = b.left, m.baseY = b.top, m.width = b.width, m.height = b.height;
                bytes = map::writeFloorMap(m);
                break;
            }
            case 3:
                bytes = map::writeSecretWalls(doc.secretWalls);
                break;
            case 4:
                bytes = map::writeDestructableWalls(doc.destructableWalls);
                break;
            case 5:
                bytes = map::writeWayPoints(doc.wayPoints);
                break;
            case 6:
                bytes = map::writeDebugData(doc.debugData);
                break;
            case 7:
                bytes = map::writeWindowWalls(doc.windowWalls);
                break;
            case 8:
                bytes = map::writeGroupData(doc.groupData);
                break;
            case 9:
                bytes = map::writeScriptObject(doc.scriptObject);
                break;
            case 10:
                bytes = map::writeAmbientData(doc.ambientData);
                break;
            case 11:
                bytes = map::writePolygons(renumberedPolygons(doc));
                break;
            case 12:
                bytes = map::writeMapIntro(doc.mapIntro);
                break;
            case 13:
                bytes = map::writeScriptData(doc.scriptData);
                break;
            case 14:
            case 15:
                if (!objects)
                    objects = objectRecords(doc, things);
                bytes = name == "ObjectTOC" ? map::writeObjectToc(objects->toc) : map::writeObjectData(objects->data);
                break;
            default:
                throw FormatError("map editor: unknown section " + name);
        }
        out.sections.push_back({name, std::move(bytes), 0});
    }
    return out;
}

std::vector<std::uint8_t> mapBytes(const MapDocument& doc, const things::ThingDb& things) {
    return mapBytes(doc, map::encodeMap(writeSections(doc, things), things));
}

std::vector<std::uint8_t> mapBytes(const MapDocument& doc, std::vector<std::uint8_t> body) {
    // An unchanged map keeps its stored CRC word, even one the game's own
    // computation would not give.
    if (doc.hashKnown && doc.magic == map::MapFile::currentMagic && body.size() > 11 &&
        contentHash(body) == doc.contentHash)
        storeLe32(body.data() + 8, doc.crcWord);
    return body;
}

map::MapImages encodeMapFile(const MapDocument& doc, const things::ThingDb& things, const StockKeys& keys) {
    return map::packMapImages(mapBytes(doc, things), keys);
}

} // namespace qor::mapedit
