#include "mapedit/document/read_document.h"

#include "mapedit/document/content_hash.h"
#include "mapedit/document/stock_maps.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/document/write_document.h"
#include "qor/core/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/group_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace qor::mapedit {

namespace {

Bounds boundsOf(const map::WallMap& m) {
    return {m.baseX, m.baseY, m.width, m.height};
}
Bounds boundsOf(const map::FloorMap& m) {
    return {m.baseX, m.baseY, m.width, m.height};
}

void readWalls(MapDocument& doc, std::span<const std::uint8_t> bytes) {
    const map::WallMap m = map::readWallMap(bytes);
    doc.wallMapVersion = m.version;
    doc.wallMapBounds = boundsOf(m);
    doc.wallOrder.reserve(m.walls.size());
    for (const map::Wall& w : m.walls) {
        const Cell cell{w.x, w.y};
        if (!doc.walls.emplace(cell, w).second)
            throw FormatError("map editor: two walls at one cell");
        doc.wallOrder.push_back(cell);
    }
    if (std::adjacent_find(doc.wallOrder.begin(), doc.wallOrder.end(), [](Cell a, Cell b) { return !(a < b); }) ==
        doc.wallOrder.end())
        doc.wallOrder.clear();
    if (const auto computed = wallBounds(doc); computed && *computed != doc.wallMapBounds)
        doc.keptWallBounds = KeptBounds{doc.wallMapBounds, *computed};
}

void readFloor(MapDocument& doc, std::span<const std::uint8_t> bytes) {
    map::FloorMap m = map::readFloorMap(bytes);
    doc.floorMapVersion = m.version;
    doc.floorMapBounds = boundsOf(m);
    // Entries per pair, counted only as far as 2 (more than one is all that
    // matters), one byte for every key a pair can have.
    std::vector<std::uint8_t> counts(std::size_t{1} << 16, 0);
    doc.floorOrder.reserve(m.pairs.size());
    for (const map::TilePair& e : m.pairs) {
        const PairKey key = pairKey(e.x, e.y);
        doc.floorOrder.push_back(key);
        std::uint8_t& n = counts[key];
        // An entry without tiles is kept as stored even when it is alone.
        n = !e.first && !e.second ? 2 : static_cast<std::uint8_t>(std::min(n + 1, 2));
    }
    for (map::TilePair& e : m.pairs) {
        const PairKey key = pairKey(e.x, e.y);
        if (counts[key] > 1)
            doc.keptPairs[key].entries.push_back(e);
        TileCell& c = doc.tiles.cell(e.x, e.y);
        if (e.first)
            c.odd = std::move(e.first);
        if (e.second)
            c.even = std::move(e.second);
    }
    for (auto& [key, kept] : doc.keptPairs) {
        const TileCell& c = doc.tiles.cell(pairColumn(key), pairRow(key));
        kept.odd = c.odd;
        kept.even = c.even;
    }
    auto byRowThenColumn = [](PairKey a, PairKey b) {
        return std::pair(pairRow(a), pairColumn(a)) < std::pair(pairRow(b), pairColumn(b));
    };
    if (doc.keptPairs.empty() && std::is_sorted(doc.floorOrder.begin(), doc.floorOrder.end(), byRowThenColumn))
        doc.floorOrder.clear();
    if (const auto computed = floorBounds(doc); computed && *computed != doc.floorMapBounds)
        doc.keptFloorBounds = KeptBounds{doc.floorMapBounds, *computed};
}

} // namespace

MapDocument readDocument(const map::MapFile& file, const things::ThingDb& things) {
    MapDocument doc;
    doc.magic = file.magic;
    doc.cornerX = file.minWallX;
    doc.cornerY = file.minWallY;
    doc.crcWord = file.magic == map::MapFile::currentMagic ? file.crc : 0;
    doc.contentHash = contentHash(file.bytes());
    doc.hashKnown = true;

    std::array<const map::MapFile::Section*, canonicalSections.size()> found{};
    for (const map::MapFile::Section& s : file.sections) {
        const std::size_t index = canonicalIndex(s.name);
        if (index == canonicalSections.size())
            throw FormatError("map editor: unknown section " + s.name + " (the game can't load this map)");
        if (found[index])
            throw FormatError("map editor: section " + s.name + " appears twice");
        found[index] = &s;
        doc.sections.push_back(s.name);
    }
    auto bytesOf = [&](std::size_t index) { return std::span<const std::uint8_t>(found[index]->data); };

    if (found[0])
        doc.info = map::readMapInfo(bytesOf(0));
    if (found[1])
        readWalls(doc, bytesOf(1));
    if (const auto corner = doc.wallCorner(); corner && (corner->x != doc.cornerX || corner->y != doc.cornerY))
        doc.keptCorner = KeptCorner{doc.cornerX, doc.cornerY, corner->x, corner->y};
    if (found[2])
        readFloor(doc, bytesOf(2));
    if (found[3])
        doc.secretWalls = map::readSecretWalls(bytesOf(3));
    if (found[4])
        doc.destructableWalls = map::readDestructableWalls(bytesOf(4));
    if (found[5])
        doc.wayPoints = map::readWayPoints(bytesOf(5));
    if (found[6])
        doc.debugData = map::readDebugData(bytesOf(6));
    if (found[7])
        doc.windowWalls = map::readWindowWalls(bytesOf(7));
    if (found[8])
        doc.groupData = map::readGroupData(bytesOf(8));
    if (found[9])
        doc.scriptObject = map::readScriptObject(bytesOf(9));
    if (found[10])
        doc.ambientData = map::readAmbientData(bytesOf(10));
    if (found[11])
        doc.polygons = map::readPolygons(bytesOf(11));
    if (found[12])
        doc.mapIntro = map::readMapIntro(bytesOf(12));
    if (found[13])
        doc.scriptData = map::readScriptData(bytesOf(13));

    doc.polygonIds.reserve(doc.polygons.polygons.size());
    for (std::size_t i = 0; i < doc.polygons.polygons.size(); ++i)
        doc.polygonIds.push_back(doc.nextPolygonId++);
    doc.groupIds.reserve(doc.groupData.groups.size());
    for (std::size_t i = 0; i < doc.groupData.groups.size(); ++i)
        doc.groupIds.push_back(doc.nextGroupId++);

    if (found[14])
        doc.objectToc = map::readObjectToc(bytesOf(14));
    if (found[15]) {
        const map::ObjectData data = map::readObjectData(bytesOf(15));
        doc.objectDataVersion = data.version;
        if (!data.records.empty() && !doc.objectToc)
            throw FormatError("map editor: ObjectData without ObjectTOC");
        readObjects(doc, doc.objectToc ? doc.objectToc->entries : std::vector<map::ObjectTocEntry>{}, data.records,
                    things);
    }
    return doc;
}

void readObjects(MapDocument& doc, std::vector<map::ObjectTocEntry> toc, const std::vector<map::ObjectRecord>& records,
                 const things::ThingDb& things) {
    std::unordered_map<std::uint16_t, std::string> typeNames;
    for (map::ObjectTocEntry& e : toc)
        typeNames.emplace(e.id, std::move(e.name));

    // A record that doesn't read names itself (its place among the records,
    // its type) and the section it stands in.
    const auto within = [&](FormatError& e, std::size_t i) {
        const auto name = typeNames.find(records[i].typeId);
        e.within({FormatContext::Kind::record, "object", i, name != typeNames.end() ? name->second : ""});
        e.within({FormatContext::Kind::section, "ObjectData", {}, {}});
    };
    std::vector<map::ObjectXfer> parsed;
    parsed.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        try {
            parsed.emplace_back(records[i].data);
        } catch (FormatError& e) {
            within(e, i);
            throw;
        }
    }

    // Record index to its carrier's index + 1 (0: on the map).
    std::vector<std::uint32_t> carrier(records.size(), 0);
    {
        const std::vector<map::ObjectNode> top = map::nestInventories(parsed, parsed.size());
        std::vector<const map::ObjectNode*> stack;
        for (const map::ObjectNode& n : top)
            stack.push_back(&n);
        while (!stack.empty()) {
            const map::ObjectNode* n = stack.back();
            stack.pop_back();
            for (const map::ObjectNode& c : n->carried) {
                carrier[c.index] = static_cast<std::uint32_t>(n->index + 1);
                stack.push_back(&c);
            }
        }
    }

    std::unordered_map<std::string, map::XferTypeInfo> kinds;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const map::ObjectRecord& r = records[i];
        auto name = typeNames.find(r.typeId);
        if (name == typeNames.end())
            throw FormatError("map editor: object record with type id " + std::to_string(r.typeId) +
                              " not in ObjectTOC");
        auto kind = kinds.find(name->second);
        if (kind == kinds.end())
            kind = kinds.emplace(name->second, requireType(things, name->second)).first;
        map::ObjectXfer& x = parsed[i];
        DocObject o;
        o.typeName = name->second;
        o.recordVersion = x.version;
        try {
            o.xfer = map::readXfer(kind->second.kind, x.version, x.data.data(), x.data.size(), kind->second.bits(),
                                   x.headerSize());
        } catch (FormatError& e) {
            within(e, i);
            throw;
        }
        o.header = std::move(x.header);
        o.carrier = carrier[i];
        o.order = i;
        o.pad = r.padding;
        o.sizeHigh = r.secondWord;
        o.tocId = r.typeId;
        doc.objects.emplace_hint(doc.objects.end(), static_cast<std::uint32_t>(i + 1), std::move(o));
    }
    doc.nextObjectId = static_cast<std::uint32_t>(records.size() + 1);
}

MapDocument loadDocument(const std::filesystem::path& path, const things::ThingDb& things, const StockKeys& keys) {
    MapDocument doc = readDocument(map::MapFile::load(path, keys), things);
    doc.name = path.stem().string();
    doc.stock = isStockMap(doc.name);
    return doc;
}

} // namespace qor::mapedit
