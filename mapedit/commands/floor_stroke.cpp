#include "mapedit/commands/floor_stroke.h"

#include "mapedit/commands/edge_pieces.h"

#include <algorithm>
#include <array>
#include <string>

namespace qor::mapedit {

namespace {

constexpr std::int32_t hole = -1;

std::optional<map::FloorTile> currentTile(const MapDocument& doc, FloorCell c) {
    const map::FloorTile* t = doc.tileAt(c.x, c.y);
    return t ? std::optional<map::FloorTile>(*t) : std::nullopt;
}

FloorCell cellAt(int x, int y) {
    return FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

std::string floorName(const things::ThingDb& things, std::int32_t floor) {
    return floor >= 0 && static_cast<std::size_t>(floor) < things.floors.size()
               ? things.floors[static_cast<std::size_t>(floor)].name
               : "floor";
}

FloorCell latticeCell(std::size_t index) {
    const int y = static_cast<int>(index / 128) - 1;
    const int x = static_cast<int>(index % 128) * 2 + ((y & 1) != 0 ? 1 : 0);
    return cellAt(x, y);
}

} // namespace

bool CellMarks::insert(FloorCell cell) {
    if (!isTileCell(cell.x, cell.y))
        return false;
    if (marks_.empty())
        marks_.assign(floorCellCount, 0);
    std::uint8_t& mark = marks_[latticeIndex(cell)];
    if (mark != 0)
        return false;
    mark = 1;
    cells_.push_back(cell);
    return true;
}

bool CellMarks::contains(FloorCell cell) const {
    return !marks_.empty() && isTileCell(cell.x, cell.y) && marks_[latticeIndex(cell)] != 0;
}

std::vector<FloorCell> CellMarks::sorted() const {
    std::vector<FloorCell> out;
    out.reserve(cells_.size());
    // A scan of the grid is in cell order already and beats a sort once
    // the marks are many.
    if (cells_.size() > 4096) {
        for (std::size_t i = 0; i < marks_.size(); ++i)
            if (marks_[i] != 0)
                out.push_back(latticeCell(i));
        return out;
    }
    out = cells_;
    std::sort(out.begin(), out.end());
    return out;
}

void CellMarks::clear() {
    for (FloorCell c : cells_)
        marks_[latticeIndex(c)] = 0;
    cells_.clear();
}

FloorStroke::FloorStroke(MapDocument& doc, const things::ThingDb& things, const EdgeRules& rules,
                         StrokeSettings settings, std::set<FloorCell> handEdited)
    : doc_(doc),
      things_(things),
      rules_(rules),
      settings_(std::move(settings)),
      handEdited_(std::move(handEdited)),
      alignment_(floorAlignment(doc, things)) {}

std::optional<map::FloorTile> FloorStroke::makeTile(std::int32_t floor, FloorCell cell) const {
    if (floor < 0 || static_cast<std::size_t>(floor) >= things_.floors.size())
        return std::nullopt;
    const things::FloorRecord& f = things_.floors[static_cast<std::size_t>(floor)];
    const std::int32_t n = f.columns * f.rows == 0 ? 1 : f.columns * f.rows;
    map::FloorTile tile;
    tile.tile = static_cast<std::uint8_t>(floor);
    std::int32_t variation = 0;
    switch (settings_.variantMode) {
        case VariantMode::Random:
            variation = static_cast<std::int32_t>(cellHash(static_cast<std::uint32_t>(cell.x),
                                                           static_cast<std::uint32_t>(cell.y), settings_.seed,
                                                           randomVariantUse) %
                                                  static_cast<std::uint32_t>(n));
            break;
        case VariantMode::Fixed:
            variation = settings_.fixedVariant < 0 ? 0 : std::min(settings_.fixedVariant, n - 1);
            break;
        default:
            variation = alignedVariant(alignment_, things_, floor, cell.x, cell.y);
            break;
    }
    tile.variation = static_cast<std::uint16_t>(variation);
    if (handEdited_.contains(cell))
        if (const map::FloorTile* old = doc_.tileAt(cell.x, cell.y))
            tile.edges = old->edges;
    return tile;
}

std::optional<map::FloorTile>& FloorStroke::savedSlot(FloorCell cell) {
    if (saved_.empty())
        saved_.resize(floorCellCount);
    return saved_[latticeIndex(cell)];
}

void FloorStroke::remember(FloorCell cell) {
    if (savedCells_.insert(cell))
        savedSlot(cell) = currentTile(doc_, cell);
}

void FloorStroke::put(FloorCell cell, std::optional<map::FloorTile> tile, CellMarks& changed, CellMarks& touched) {
    if (!isTileCell(cell.x, cell.y))
        return;
    if (savedCells_.insert(cell)) {
        // The old tile moves into the saved list: it is overwritten next.
        map::FloorTile* now = doc_.tileAt(cell.x, cell.y);
        savedSlot(cell) = now ? std::optional<map::FloorTile>(std::move(*now)) : std::nullopt;
    }
    doc_.setTile(cell.x, cell.y, std::move(tile));
    changed.insert(cell);
    touched.insert(cell);
}

std::vector<FloorCell> FloorStroke::footprint(WorldPoint p) const {
    return brushCells(settings_.shape, settings_.size, settings_.hardness, settings_.noise, settings_.seed, p);
}

std::vector<FloorCell> FloorStroke::reEdge(const std::vector<FloorCell>& cells) {
    for (FloorCell c : cells)
        remember(c);
    return recomputeEdges(doc_, things_, rules_, settings_.edgeOptions, alignment_, cells, handEdited_);
}

void FloorStroke::fill(WorldPoint p, CellMarks& changed, CellMarks& touched) {
    if (fillDone_)
        return;
    fillDone_ = true;
    const std::optional<FloorCell> start = nearestFloorCell(p);
    if (!start)
        return;
    auto floorAt = [&](int x, int y) -> std::int32_t {
        const map::FloorTile* t = doc_.tileAt(x, y);
        return t ? std::int32_t{t->tile} : hole;
    };
    const std::int32_t startFloor = floorAt(start->x, start->y);
    if (startFloor == settings_.floor)
        return;
    // The region doubles as the queue: cells before `next` are done.
    CellMarks visited;
    visited.insert(*start);
    std::vector<FloorCell> region{*start};
    for (std::size_t next = 0; next < region.size(); ++next) {
        const FloorCell c = region[next];
        for (int d = 0; d < 4; ++d) {
            const int x = c.x + floorNeighbours[static_cast<std::size_t>(d)].first;
            const int y = c.y + floorNeighbours[static_cast<std::size_t>(d)].second;
            const FloorCell n = cellAt(x, y);
            // Walls bound a fill whatever the edge options say.
            if (!isTileCell(x, y) || visited.contains(n) || floorAt(x, y) != startFloor || wallBlocks(doc_, c, d))
                continue;
            visited.insert(n);
            region.push_back(n);
            if (region.size() > settings_.fillLimit) {
                fillRefusedAt_ = settings_.fillLimit;
                return;
            }
        }
    }
    for (FloorCell c : visited.sorted())
        put(c, makeTile(settings_.floor, c), changed, touched);
}

void FloorStroke::smooth(WorldPoint p, CellMarks& changed, CellMarks& touched) {
    std::vector<std::pair<FloorCell, std::int32_t>> noted;
    for (FloorCell c : footprint(p)) {
        // Counts over the cell and its eight neighbours; -1 (a hole, or a
        // neighbour off the map) sorts first, so it wins a tie.
        std::map<std::int32_t, int> counts;
        auto valueAt = [&](int x, int y) -> std::int32_t {
            const map::FloorTile* t = isTileCell(x, y) ? doc_.tileAt(x, y) : nullptr;
            return t ? std::int32_t{t->tile} : hole;
        };
        const std::int32_t own = valueAt(c.x, c.y);
        ++counts[own];
        for (auto [dx, dy] : floorNeighbours)
            ++counts[valueAt(c.x + dx, c.y + dy)];
        auto winner = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > winner->second)
                winner = it;
        if (winner->second >= 5 && winner->first != own)
            noted.emplace_back(c, winner->first);
    }
    for (const auto& [c, floor] : noted)
        put(c, floor == hole ? std::nullopt : makeTile(floor, c), changed, touched);
}

void FloorStroke::paint(WorldPoint p, CellMarks& changed, CellMarks& touched) {
    const std::int32_t brush = settings_.floor;
    for (FloorCell c : footprint(p)) {
        const map::FloorTile* t = doc_.tileAt(c.x, c.y);
        switch (settings_.mode) {
            case FloorMode::Erase:
                if (t)
                    put(c, std::nullopt, changed, touched);
                break;
            case FloorMode::Replace:
                if (t && t->tile == settings_.replaceFloor && t->tile != brush)
                    put(c, makeTile(brush, c), changed, touched);
                break;
            default:
                if (!t || t->tile != brush)
                    put(c, makeTile(brush, c), changed, touched);
                break;
        }
    }
}

std::vector<FloorCell> FloorStroke::dab(WorldPoint p) {
    CellMarks changed, touched;
    switch (settings_.mode) {
        case FloorMode::Edges: {
            std::vector<FloorCell> cells = footprint(p);
            std::sort(cells.begin(), cells.end());
            cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
            return reEdge(cells);
        }
        case FloorMode::Fill:
            fill(p, changed, touched);
            break;
        case FloorMode::Smooth:
            smooth(p, changed, touched);
            break;
        default:
            paint(p, changed, touched);
            break;
    }
    if (settings_.autoEdge && !changed.empty()) {
        CellMarks around;
        for (FloorCell c : changed.sorted()) {
            around.insert(c);
            for (auto [dx, dy] : floorNeighbours)
                around.insert(cellAt(c.x + dx, c.y + dy));
        }
        for (FloorCell c : reEdge(around.sorted()))
            touched.insert(c);
    }
    return touched.sorted();
}

Edit FloorStroke::finish(std::vector<FloorCell>* restored) {
    TilesOp op;
    for (FloorCell cell : savedCells_.sorted()) {
        const std::optional<map::FloorTile>& old = savedSlot(cell);
        const map::FloorTile* now = doc_.tileAt(cell.x, cell.y);
        if (now ? !old || *now != *old : old.has_value())
            op.changes.push_back(TileChange{cell.x, cell.y, now ? std::optional<map::FloorTile>(*now) : std::nullopt});
    }
    std::vector<FloorCell> back = restore();
    if (restored)
        *restored = std::move(back);
    if (op.changes.empty())
        return Edit{};
    const std::string n = " (" + tilesText(op.changes.size()) + ")";
    const std::string floor = floorName(things_, settings_.floor);
    Edit edit;
    switch (settings_.mode) {
        case FloorMode::Paint:
            edit.label = "Paint " + floor + n;
            break;
        case FloorMode::Erase:
            edit.label = "Erase floor" + n;
            break;
        case FloorMode::Replace:
            edit.label = "Replace with " + floor + n;
            break;
        case FloorMode::Fill:
            edit.label = "Fill with " + floor + n;
            break;
        case FloorMode::Smooth:
            edit.label = "Smooth floor" + n;
            break;
        case FloorMode::Edges:
            edit.label = "Recompute edges" + n;
            break;
        default:
            edit.label = "Paint " + floor + n;
            break;
    }
    edit.ops.emplace_back(std::move(op));
    return edit;
}

std::vector<FloorCell> FloorStroke::restore() {
    std::vector<FloorCell> out;
    for (FloorCell cell : savedCells_.sorted()) {
        std::optional<map::FloorTile>& old = savedSlot(cell);
        const map::FloorTile* now = doc_.tileAt(cell.x, cell.y);
        if (now ? !old || *now != *old : old.has_value()) {
            doc_.setTile(cell.x, cell.y, std::move(old));
            out.push_back(cell);
        }
        old.reset();
    }
    savedCells_.clear();
    return out;
}

} // namespace qor::mapedit
