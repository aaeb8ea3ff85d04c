#include "mapedit/commands/auto_edge.h"

#include "mapedit/commands/edge_pieces.h"
#include "mapedit/edits/apply_edit.h"

#include <algorithm>
#include <map>

namespace qor::mapedit {

namespace {

constexpr std::int32_t holeFloor = -1;

// The piece classes of a lap from its side and corner masks: two sides
// meeting at a corner take that corner's piece, a lone side its side
// piece, a corner neighbour a point unless a side beside it is lapped.
std::vector<int> pieceClasses(std::uint8_t sides, std::uint8_t corners) {
    if (sides == 15)
        return {10, 8};
    std::vector<int> out;
    std::uint8_t used = 0;
    for (auto [pair, k] : {std::pair<std::uint8_t, int>{1 | 2, 11}, {2 | 4, 8}, {4 | 8, 9}, {1 | 8, 10}})
        if ((sides & pair) == pair) {
            out.push_back(k);
            used |= pair;
        }
    for (auto [bit, k] : {std::pair<std::uint8_t, int>{1, 6}, {2, 3}, {4, 1}, {8, 4}})
        if ((sides & bit) && !(used & bit))
            out.push_back(k);
    for (auto [bit, beside, k] :
         {std::tuple<std::uint8_t, std::uint8_t, int>{1, 9, 7}, {2, 3, 5}, {4, 6, 0}, {8, 12, 2}})
        if ((corners & bit) && !(sides & beside))
            out.push_back(k);
    return out;
}

// The cells whose edges change, with their new lists, read before any
// write.
template <typename Cells>
std::vector<std::pair<FloorCell, std::vector<map::TileEdge>>> changedEdges(
    const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules, const EdgeOptions& options,
    const FloorAlignment& alignment, const Cells& cells, const std::set<FloorCell>& handEdited) {
    std::vector<std::pair<FloorCell, std::vector<map::TileEdge>>> out;
    for (FloorCell c : cells) {
        if ((!handEdited.empty() && handEdited.contains(c)) || !isTileCell(c.x, c.y))
            continue;
        const map::FloorTile* tile = doc.tileAt(c.x, c.y);
        if (!tile || (options.exclude && tile->tile == *options.exclude))
            continue;
        std::vector<map::TileEdge> edges = computeEdges(doc, things, rules, options, alignment, c);
        if (edges != tile->edges)
            out.emplace_back(c, std::move(edges));
    }
    return out;
}

} // namespace

std::string tilesText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " tile" : " tiles");
}

std::vector<map::TileEdge> computeEdges(const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                        const EdgeOptions& options, const FloorAlignment& alignment, FloorCell cell) {
    const int x = cell.x, y = cell.y;
    const map::FloorTile* tile = isTileCell(x, y) ? doc.tileAt(x, y) : nullptr;
    if (!tile)
        return {};
    const std::int32_t own = tile->tile;
    std::vector<map::TileEdge> out;
    if (options.onlyLap)
        for (const map::TileEdge& e : tile->edges)
            if (e.tile != *options.onlyLap || e.tile == own)
                out.push_back(e);
    const bool ownOnTop = options.paintedOnTop && *options.paintedOnTop == own;

    std::map<std::int32_t, Lap> laps;
    auto record = [&](std::int32_t floor, LapKind kind, std::int32_t edge, int i) {
        Lap& lap = laps[floor];
        lap.floor = floor;
        lap.kind = kind;
        lap.edge = edge;
        lap.priority = floor == holeFloor                                       ? -1000000
                       : options.paintedOnTop && *options.paintedOnTop == floor ? 1000000
                                                                                : rules.rankOf(floor);
        if (i <= 3)
            lap.sides = static_cast<std::uint8_t>(lap.sides | (1 << i));
        else
            lap.corners = static_cast<std::uint8_t>(lap.corners | (1 << (i - 4)));
    };
    for (int i = 0; i < 8; ++i) {
        const int nx = x + floorNeighbours[static_cast<std::size_t>(i)].first;
        const int ny = y + floorNeighbours[static_cast<std::size_t>(i)].second;
        const bool onMap = isTileCell(nx, ny);
        const map::FloorTile* n = onMap ? doc.tileAt(nx, ny) : nullptr;
        // A neighbour of the tile's own floor laps nothing: the walls are
        // looked up only for the others.
        if (n && (n->tile == own || ownOnTop))
            continue;
        const auto open = [&] { return !options.wallBlock || !wallBlocks(doc, cell, i); };
        if (n) {
            const std::int32_t v = n->tile;
            if ((options.onlyLap && v != *options.onlyLap) || !open())
                continue;
            if (options.paintedOnTop && v == *options.paintedOnTop) {
                const LapStyle s = rules.lapStyle(v, own);
                if (s.edge < 0)
                    continue;
                record(v, s.kind == LapKind::Never ? LapKind::Blend : s.kind, s.edge, i);
            } else if (const auto [s, lapping] = rules.laps(v, own); lapping) {
                record(v, s.kind, s.edge, i);
            }
        } else if (onMap && options.holeTrim && open()) {
            record(holeFloor, LapKind::Trim, *options.holeTrim, i);
        }
    }
    if (laps.empty())
        return out;
    std::vector<Lap> ordered;
    for (const auto& [floor, lap] : laps)
        ordered.push_back(lap);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Lap& a, const Lap& b) { return a.priority < b.priority; });
    for (const Lap& lap : ordered) {
        // The stored record holds each field in a byte: a lap whose floor or
        // edge set does not fit one would draw another picture.
        if (lap.edge < 0 || lap.edge > 255)
            continue;
        const std::int32_t shown = lap.kind == LapKind::Trim ? own : options.cover ? *options.cover : lap.floor;
        if (shown < 0 || shown > 255)
            continue;
        for (int k : pieceClasses(lap.sides, lap.corners)) {
            const std::uint32_t h = cellHash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                             static_cast<std::uint32_t>(31 * (lap.floor + 1) + k), options.sideSeed);
            const int v = pickEdgeVariant(things, lap.edge, k, h);
            if (v < 0 || v > 255)
                continue;
            if (out.size() >= maxTileEdges)
                return out;
            map::TileEdge e;
            e.tile = static_cast<std::uint8_t>(shown);
            e.variation = lap.kind == LapKind::Trim
                              ? tile->variation
                              : static_cast<std::uint16_t>(alignedVariant(alignment, things, shown, x, y));
            e.edge = static_cast<std::uint8_t>(lap.edge);
            e.direction = static_cast<std::uint8_t>(v);
            out.push_back(e);
        }
    }
    return out;
}

namespace {

template <typename Cells>
std::vector<FloorCell> writeEdges(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                  const EdgeOptions& options, const FloorAlignment& alignment, const Cells& cells,
                                  const std::set<FloorCell>& handEdited) {
    std::vector<FloorCell> out;
    for (auto& [c, edges] : changedEdges(doc, things, rules, options, alignment, cells, handEdited)) {
        map::FloorTile tile = *doc.tileAt(c.x, c.y);
        tile.edges = std::move(edges);
        doc.setTile(c.x, c.y, std::move(tile));
        out.push_back(c);
    }
    return out;
}

} // namespace

std::vector<FloorCell> recomputeEdges(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                      const EdgeOptions& options, const FloorAlignment& alignment,
                                      const std::set<FloorCell>& cells, const std::set<FloorCell>& handEdited) {
    return writeEdges(doc, things, rules, options, alignment, cells, handEdited);
}

std::vector<FloorCell> recomputeEdges(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                                      const EdgeOptions& options, const FloorAlignment& alignment,
                                      const std::vector<FloorCell>& cells, const std::set<FloorCell>& handEdited) {
    return writeEdges(doc, things, rules, options, alignment, cells, handEdited);
}

Edit autoEdge(const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules, const EdgeOptions& options,
              const std::set<FloorCell>& cells, const std::set<FloorCell>& handEdited) {
    const FloorAlignment alignment = floorAlignment(doc, things);
    TilesOp op;
    for (auto& [c, edges] : changedEdges(doc, things, rules, options, alignment, cells, handEdited)) {
        map::FloorTile tile = *doc.tileAt(c.x, c.y);
        tile.edges = std::move(edges);
        op.changes.push_back(TileChange{c.x, c.y, std::move(tile)});
    }
    Edit edit;
    edit.label = "Auto-edge " + tilesText(op.changes.size());
    if (!op.changes.empty())
        edit.ops.emplace_back(std::move(op));
    return edit;
}

Edit wallEdgeEdit(const MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                  const EdgeOptions& options, const Edit& wallEdit, const std::set<FloorCell>& handEdited) {
    std::vector<Cell> walls;
    for (const Op& op : wallEdit.ops)
        if (const auto* w = std::get_if<WallsOp>(&op))
            for (const WallChange& c : w->changes)
                walls.push_back(c.cell);
    if (walls.empty())
        return wallEdit;
    MapDocument copy = doc;
    apply(copy, wallEdit);
    Edit edges = autoEdge(copy, things, rules, options, tilesAroundWalls(walls), handEdited);
    Edit out = wallEdit;
    for (Op& op : edges.ops)
        out.ops.push_back(std::move(op));
    return out;
}

} // namespace qor::mapedit
