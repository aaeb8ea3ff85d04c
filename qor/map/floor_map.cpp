#include "qor/map/floor_map.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/grid_header.h"
#include "qor/map/map_file.h"

#include <string>

namespace qor::map {

namespace {

constexpr std::uint16_t endOfPairs = 0xFFFF;
constexpr std::uint16_t firstPresent = 0x8000;
constexpr std::uint16_t secondPresent = 0x0080;
constexpr unsigned pairsPerSide = 0x80;

FloorTile readTile(ByteReader& r) {
    FloorTile t;
    t.tile = r.u8();
    t.variation = r.u16();
    t.extra1 = r.u8();
    t.extra2 = r.u8();
    std::uint8_t count = r.u8();
    for (unsigned i = 0; i < count; ++i) {
        TileEdge e;
        e.tile = r.u8();
        e.variation = r.u16();
        e.edge = r.u8();
        e.direction = r.u8();
        t.edges.push_back(e);
    }
    return t;
}

void putTile(ByteWriter& w, const FloorTile& t) {
    w.putU8(t.tile);
    w.putU16(t.variation);
    w.putU8(t.extra1);
    w.putU8(t.extra2);
    w.putU8(checkCount8(t.edges.size(), "FloorMap edges"));
    for (const TileEdge& e : t.edges) {
        w.putU8(e.tile);
        w.putU16(e.variation);
        w.putU8(e.edge);
        w.putU8(e.direction);
    }
}

void checkPairPosition(const TilePair& p) {
    if (p.x >= pairsPerSide || p.y >= pairsPerSide)
        throw FormatError("FloorMap: tile pair coordinates must be below 0x80");
}

std::uint16_t pairWord(const TilePair& p) {
    std::uint16_t word = static_cast<std::uint16_t>((p.x << 8) | p.y);
    if (p.first)
        word |= firstPresent;
    if (p.second)
        word |= secondPresent;
    return word;
}

} // namespace

FloorMap readFloorMap(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "FloorMap");
    FloorMap map;
    GridHeader h = readGridHeader(r);
    if (h.version != FloorMap::floorMapVersion)
        r.fail("unsupported version " + std::to_string(h.version));
    map.version = h.version;
    map.baseX = h.baseX;
    map.baseY = h.baseY;
    map.width = h.width;
    map.height = h.height;
    for (;;) {
        std::uint16_t word = r.u16();
        if (word == endOfPairs)
            break;
        TilePair p;
        p.x = static_cast<std::uint8_t>((word >> 8) & 0x7F);
        p.y = static_cast<std::uint8_t>(word & 0x7F);
        if (word & firstPresent)
            p.first = readTile(r);
        if (word & secondPresent)
            p.second = readTile(r);
        map.pairs.push_back(std::move(p));
    }
    r.expectEnd();
    return map;
}

void putFloorMap(ByteWriter& w, const FloorMap& map) {
    // Refuse before writing anything of a map the game could not read back.
    for (const TilePair& p : map.pairs) {
        checkPairPosition(p);
        // Both halves at (127, 127) would be stored as the end word, and
        // everything after it would be lost on reading.
        if (pairWord(p) == endOfPairs)
            throw FormatError("FloorMap: tile pair word 0xFFFF would end the list");
        for (const auto* half : {&p.first, &p.second})
            if (*half)
                checkCount8((*half)->edges.size(), "FloorMap edges");
    }
    putGridHeader(w, {map.version, map.baseX, map.baseY, map.width, map.height});
    for (const TilePair& p : map.pairs) {
        w.putU16(pairWord(p));
        if (p.first)
            putTile(w, *p.first);
        if (p.second)
            putTile(w, *p.second);
    }
    w.putU16(endOfPairs);
}

std::vector<std::uint8_t> writeFloorMap(const FloorMap& map) {
    ByteWriter w;
    putFloorMap(w, map);
    return std::move(w.bytes);
}

std::vector<TilePair> floorCells(const FloorMap& map) {
    constexpr std::uint32_t empty = 0xFFFFFFFFu;
    std::vector<std::uint32_t> slot(pairsPerSide * pairsPerSide, empty);
    std::vector<TilePair> cells;
    for (const TilePair& p : map.pairs) {
        if (!p.first && !p.second)
            continue;
        // A record built in memory can hold any byte; only stored positions
        // have an index slot.
        checkPairPosition(p);
        std::uint32_t& index = slot[p.x * pairsPerSide + p.y];
        if (index == empty) {
            index = static_cast<std::uint32_t>(cells.size());
            cells.push_back(p);
            continue;
        }
        TilePair& cell = cells[index];
        if (p.first)
            cell.first = p.first;
        if (p.second)
            cell.second = p.second;
    }
    return cells;
}

FloorMap MapFile::floorMap() const {
    return readSection("FloorMap", readFloorMap);
}

} // namespace qor::map
