#include "mapedit/commands/edge_pieces.h"

#include "mapedit/commands/wall_lattice.h"

namespace qor::mapedit {

namespace {

constexpr std::array<std::string_view, 12> classNames = {"S point", "SW side", "W point", "SE side",
                                                         "NW side", "E point", "NE side", "N point",
                                                         "SE+SW",   "SW+NW",   "NE+NW",   "NE+SE"};

// DenseGrassEdge's position 5 is a whole-tile image.
bool wholeTileImage(const things::EdgeRecord& e, int position) {
    return position == 5 && e.name == "DenseGrassEdge";
}

} // namespace

int edgePieceClass(int w, int h, int i) {
    const int pieces = 2 * (w + h);
    if (h <= 0 || i < 0 || w <= 0 || i >= pieces)
        return -1;
    if (w == 3 && h == 3)
        return i;
    if (i == 0)
        return 0;
    if (i < w - 1)
        return 1;
    if (i == w - 1)
        return 2;
    if (i < w + 2 * h - 4)
        return (i - w) % 2 == 0 ? 3 : 4;
    if (i == w + 2 * h - 4)
        return 5;
    if (i <= pieces - 6)
        return 6;
    if (i == pieces - 5)
        return 7;
    return i + 12 - pieces;
}

std::string_view edgePieceClassName(int pieceClass) {
    return pieceClass >= 0 && pieceClass < 12 ? classNames[static_cast<std::size_t>(pieceClass)] : std::string_view{};
}

std::vector<int> edgeVariantsOfClass(int w, int h, int pieceClass) {
    std::vector<int> out;
    if (w + h <= 0)
        return out;
    for (int i = 0; i < 2 * (w + h); ++i)
        if (edgePieceClass(w, h, i) == pieceClass)
            out.push_back(i);
    return out;
}

bool edgeVariantUsable(const things::ThingDb& things, int edge, int position) {
    if (edge < 0 || static_cast<std::size_t>(edge) >= things.edges.size() || position < 0)
        return false;
    const things::EdgeRecord& e = things.edges[static_cast<std::size_t>(edge)];
    return position < 2 * (edgeWidth(e) + edgeHeight(e)) && static_cast<std::size_t>(position) < e.images.size() &&
           !wholeTileImage(e, position);
}

int pickEdgeVariant(const things::ThingDb& things, int edge, int pieceClass, std::uint32_t hash) {
    if (edge < 0 || static_cast<std::size_t>(edge) >= things.edges.size())
        return -1;
    const things::EdgeRecord& e = things.edges[static_cast<std::size_t>(edge)];
    std::vector<int> candidates;
    for (int i : edgeVariantsOfClass(edgeWidth(e), edgeHeight(e), pieceClass))
        if (edgeVariantUsable(things, edge, i))
            candidates.push_back(i);
    if (candidates.empty())
        return -1;
    return candidates[hash % candidates.size()];
}

std::uint8_t wallSides(const MapDocument& doc, int x, int y) {
    if (x < 0 || x > 255 || y < 0 || y > 255)
        return 0;
    const auto it = doc.walls.find(Cell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
    return it == doc.walls.end() ? 0 : wallArms(it->second.facing);
}

bool wallBlocks(const MapDocument& doc, FloorCell cell, int direction) {
    const int x = cell.x, y = cell.y;
    auto has = [&](int wx, int wy, std::uint8_t bits) { return (wallSides(doc, wx, wy) & bits) != 0; };
    // A corner is crossed when the wall there has arms on both sides of the
    // line from the tile to the neighbour.
    auto across = [&](int wx, int wy, std::uint8_t one, std::uint8_t other) {
        const std::uint8_t s = wallSides(doc, wx, wy);
        return (s & one) != 0 && (s & other) != 0;
    };
    switch (direction) {
        case 0:
            return has(x, y, armSe) || has(x + 1, y + 1, armNw);
        case 1:
            return has(x + 1, y + 1, armSw) || has(x, y + 2, armNe);
        case 2:
            return has(x, y + 2, armNw) || has(x - 1, y + 1, armSe);
        case 3:
            return has(x - 1, y + 1, armNe) || has(x, y, armSw);
        case 4:
            return across(x, y, armNe | armSe, armNw | armSw);
        case 5:
            return across(x + 1, y + 1, armNw | armNe, armSw | armSe);
        case 6:
            return across(x, y + 2, armNe | armSe, armNw | armSw);
        case 7:
            return across(x - 1, y + 1, armNw | armNe, armSw | armSe);
        default:
            return false;
    }
}

std::set<FloorCell> tilesAroundWalls(const std::vector<Cell>& walls) {
    std::set<FloorCell> out;
    for (Cell w : walls)
        for (auto [dx, dy] : {std::pair{0, 0}, {-1, -1}, {0, -2}, {1, -1}}) {
            const int x = w.x + dx, y = w.y + dy;
            if (isTileCell(x, y))
                out.insert(FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        }
    return out;
}

} // namespace qor::mapedit
