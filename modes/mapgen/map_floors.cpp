// The map writer's wall and floor stores: walls from a plan of facings, the
// floor's tiles with their variations, and the edge pieces that blend a
// floor into the higher layers round it.
#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/map_writer.h"
#include "modes/mapgen/random.h"

#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace qor::mapgen {

namespace {

template <class Records>
std::uint32_t indexIn(const Records& records, std::string_view name, std::string_view what) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name)
            return static_cast<std::uint32_t>(i);
    throw FormatError(fmt::format("mapgen: no {} named {}", what, name));
}

std::uint16_t variationAt(const things::FloorRecord& floor, std::int64_t x, std::int64_t y) {
    const std::int64_t n = std::int64_t{floor.columns} * floor.rows;
    if (n <= 1)
        return 0;
    return static_cast<std::uint16_t>(((2 * y - x) % n + n) % n);
}

struct Tile {
    std::uint8_t pairX;
    std::uint8_t pairY;
    bool odd;
    map::FloorTile tile;
};

// The corners' sides: N (NE, NW), E (NE, SE), S (SE, SW), W (SW, NW), by
// the side order NE 0, SE 1, SW 2, NW 3.
constexpr std::array<std::array<int, 2>, 4> kCornerSides{{{0, 3}, {0, 1}, {1, 2}, {2, 3}}};
constexpr std::array<std::uint8_t, 4> kCornerDirections{15, 11, 0, 4};
constexpr std::array<std::array<std::uint8_t, 3>, 4> kSideDirections{{{12, 13, 14}, {5, 7, 9}, {1, 2, 3}, {6, 8, 10}}};
// SE+SW 16, SW+NW 17, NE+NW 18, NE+SE 19.
constexpr std::array<std::array<int, 2>, 4> kSidePairs{{{1, 2}, {2, 3}, {0, 3}, {0, 1}}};
constexpr std::array<std::uint8_t, 4> kPairDirections{16, 17, 18, 19};

std::int16_t layerAt(const CellMap& layers, std::int64_t x, std::int64_t y) {
    return std::max<std::int16_t>(layers.value(x, y), 0);
}

void edgePieces(const things::ThingDb& db, const CellMap& plan, const CellMap& layers, Cell c, std::int16_t floor,
                std::uint8_t edge, Minstd& stream, std::vector<map::TileEdge>& out) {
    const std::int16_t layer = layerAt(layers, c.x, c.y);
    // The floor a neighbour shows this cell, or -1.
    const auto shows = [&](Step s) -> std::int16_t {
        const std::int64_t nx = std::int64_t{c.x} + s.dx, ny = std::int64_t{c.y} + s.dy;
        if (!inGrid(nx, ny))
            return -1;
        const std::int16_t g = plan.value(nx, ny);
        if (g < 0 || g == floor)
            return -1;
        const std::int16_t l = layers.value(nx, ny);
        return l >= 1 && l > layer ? g : -1;
    };
    std::array<std::int16_t, 4> side{}, corner{};
    std::vector<std::int16_t> candidates;
    for (int i = 0; i < 4; ++i)
        side[i] = shows(kSides[i]);
    for (int i = 0; i < 4; ++i)
        corner[i] = shows(kCorners[i]);
    for (const auto list : {&side, &corner})
        for (const std::int16_t g : *list)
            if (g >= 0 && std::find(candidates.begin(), candidates.end(), g) == candidates.end())
                candidates.push_back(g);
    std::sort(candidates.begin(), candidates.end());
    for (const std::int16_t g : candidates) {
        const things::FloorRecord& shown = db.floors[static_cast<std::size_t>(g)];
        const auto piece = [&](std::uint8_t direction) {
            out.push_back({static_cast<std::uint8_t>(g), variationAt(shown, c.x, c.y), edge, direction});
        };
        std::array<bool, 4> flagged{}, taken{};
        for (int i = 0; i < 4; ++i)
            flagged[i] = side[i] == g;
        for (int p = 0; p < 4; ++p) {
            const auto [a, b] = kSidePairs[p];
            if (flagged[a] && flagged[b]) {
                piece(kPairDirections[p]);
                taken[a] = taken[b] = true;
            }
        }
        for (int i = 0; i < 4; ++i)
            if (flagged[i] && !taken[i])
                piece(kSideDirections[i][stream.next() % 3]);
        for (int i = 0; i < 4; ++i) {
            const auto [a, b] = kCornerSides[i];
            if (corner[i] == g && !flagged[a] && !flagged[b])
                piece(kCornerDirections[i]);
        }
    }
}

} // namespace

std::uint32_t MapWriter::floorIndex(std::string_view name) const {
    return indexIn(things_.floors, name, "floor");
}

std::uint32_t MapWriter::wallIndex(std::string_view name) const {
    return indexIn(things_.walls, name, "wall set");
}

std::uint32_t MapWriter::edgeIndex(std::string_view name) const {
    return indexIn(things_.edges, name, "edge");
}

void MapWriter::walls(const CellMap& plan, std::int64_t wallSet) {
    if (wallSet < 0 || static_cast<std::uint64_t>(wallSet) >= things_.walls.size() || wallSet > 255)
        throw FormatError(fmt::format("mapgen: no wall set numbered {}", wallSet));
    std::vector<map::Wall> made;
    made.reserve(static_cast<std::size_t>(plan.valued().count()));
    std::optional<FormatError> failure;
    plan.valued().forEach([&](Cell c) {
        if (failure)
            return;
        if (static_cast<std::uint32_t>(c.x) > 255 || static_cast<std::uint32_t>(c.y) > 255) {
            failure = FormatError(fmt::format("mapgen: a wall at cell {}, {} is off the map (0 to 255)", c.x, c.y));
            return;
        }
        made.push_back({static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                        static_cast<std::uint8_t>(plan.value(c)), static_cast<std::uint8_t>(wallSet), 0, 1, 0});
    });
    if (failure)
        throw *failure;
    std::stable_sort(made.begin(), made.end(),
                     [](const map::Wall& a, const map::Wall& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    map::WallMap store;
    store.version = 7;
    if (!made.empty()) {
        std::uint8_t lx = 255, ly = 255, hx = 0, hy = 0;
        for (const map::Wall& w : made) {
            lx = std::min(lx, w.x), ly = std::min(ly, w.y), hx = std::max(hx, w.x), hy = std::max(hy, w.y);
        }
        store.baseX = lx, store.baseY = ly, store.width = hx - lx + 1u, store.height = hy - ly + 1u;
    }
    store.walls = std::move(made);
    walls_ = std::move(store);
    wallBytes_ = walls_.walls.size() * sizeof(map::Wall);
}

void MapWriter::floors(const CellMap& plan, const CellMap& layers, std::optional<std::int64_t> edge, Minstd& stream) {
    if (edge && (*edge < 0 || static_cast<std::uint64_t>(*edge) >= things_.edges.size() || *edge > 255))
        throw FormatError(fmt::format("mapgen: no edge numbered {}", *edge));
    const std::size_t floorCount = std::min<std::size_t>(things_.floors.size(), 256);
    std::optional<FormatError> failure;
    plan.valued().forEach([&](Cell c) {
        if (failure)
            return;
        if (static_cast<std::uint32_t>(c.x) > 255 || static_cast<std::uint32_t>(c.y) > 255)
            failure =
                FormatError(fmt::format("mapgen: a floor tile at cell {}, {} is off the map (0 to 255)", c.x, c.y));
        else if (static_cast<std::size_t>(plan.value(c)) >= floorCount)
            failure = FormatError(fmt::format("mapgen: no floor numbered {}", plan.value(c)));
    });
    if (failure)
        throw *failure;

    std::vector<Tile> tiles;
    tiles.reserve(static_cast<std::size_t>(plan.valued().count()));
    std::uint64_t edgeCount = 0;
    plan.valued().forEach([&](Cell c) {
        const std::int16_t f = plan.value(c);
        Tile t;
        t.odd = (c.x & 1) != 0;
        t.pairX = static_cast<std::uint8_t>(t.odd ? (c.x - 1) / 2 : c.x / 2);
        t.pairY = static_cast<std::uint8_t>(t.odd ? (c.y + 1) / 2 : c.y / 2);
        t.tile.tile = static_cast<std::uint8_t>(f);
        t.tile.variation = variationAt(things_.floors[static_cast<std::size_t>(f)], c.x, c.y);
        if (edge)
            edgePieces(things_, plan, layers, c, f, static_cast<std::uint8_t>(*edge), stream, t.tile.edges);
        edgeCount += t.tile.edges.size();
        tiles.push_back(std::move(t));
    });
    std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) {
        return std::tie(a.pairX, a.pairY) < std::tie(b.pairX, b.pairY);
    });
    map::FloorMap store;
    store.version = 4;
    for (Tile& t : tiles) {
        if (store.pairs.empty() || store.pairs.back().x != t.pairX || store.pairs.back().y != t.pairY)
            store.pairs.push_back({t.pairX, t.pairY, std::nullopt, std::nullopt});
        (t.odd ? store.pairs.back().first : store.pairs.back().second) = std::move(t.tile);
    }
    if (!store.pairs.empty()) {
        std::uint32_t lx = 255, ly = 255, hx = 0, hy = 0;
        for (const map::TilePair& p : store.pairs) {
            lx = std::min<std::uint32_t>(lx, p.x), ly = std::min<std::uint32_t>(ly, p.y);
            hx = std::max<std::uint32_t>(hx, p.x), hy = std::max<std::uint32_t>(hy, p.y);
        }
        store.baseX = lx, store.baseY = ly, store.width = hx - lx + 1, store.height = hy - ly + 1;
    }
    floors_ = std::move(store);
    floorBytes_ = tiles.size() * sizeof(map::FloorTile) + edgeCount * sizeof(map::TileEdge);
}

} // namespace qor::mapgen
