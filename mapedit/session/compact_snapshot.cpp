#include "mapedit/session/compact_snapshot.h"

#include "mapedit/session/change_tracking.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace qor::mapedit {

namespace {

template <class List>
std::vector<Cell> cellsOf(const List& list) {
    std::vector<Cell> out;
    out.reserve(list.size());
    // Entries past the grid name no wall; they are never placed.
    for (const auto& e : list)
        if (e.x <= 255 && e.y <= 255)
            out.push_back(Cell{static_cast<std::uint8_t>(e.x), static_cast<std::uint8_t>(e.y)});
    return out;
}

template <class List>
void addCells(std::set<Cell>& into, const List& list) {
    for (const Cell& c : cellsOf(list))
        into.insert(c);
}

// The places the cell's entries of the list take, in rising order. With
// `placed` (walls placed one by one) an entry counts only when its cell is
// placed already or it is one of the cell's own, which go in first to
// last; without, every entry counts: the places the entries stand at.
template <class List>
std::vector<std::int32_t> placesOf(const List& list, Cell cell, const std::set<Cell>* placed) {
    std::vector<std::int32_t> out;
    std::int32_t count = 0;
    for (const auto& e : list) {
        const bool onGrid = e.x <= 255 && e.y <= 255;
        const Cell at = onGrid ? Cell{static_cast<std::uint8_t>(e.x), static_cast<std::uint8_t>(e.y)} : Cell{};
        if (onGrid && at == cell)
            out.push_back(count++);
        else if (!placed || (onGrid && placed->contains(at)))
            ++count;
    }
    return out;
}

// The working copy's wall at the cell with every secret, breakable and
// window entry of its cell: the state carries the first of each, the
// change's further lists the others, each with its place.
WallChange changeTo(const MapDocument& working, Cell cell, const std::set<Cell>* placed,
                    const std::vector<Cell>& secret, const std::vector<Cell>& destructable,
                    const std::vector<Cell>& window) {
    WallChange c{cell, working.wallAt(cell)};
    const auto split = [](std::vector<std::int32_t> places, std::int32_t& first, std::vector<std::int32_t>& more) {
        first = places.empty() ? -1 : places.front();
        if (!places.empty())
            more.assign(places.begin() + 1, places.end());
    };
    std::vector<std::int32_t> moreSecrets;
    split(placesOf(working.secretWalls.walls, cell, placed), c.secretIndex, moreSecrets);
    split(placesOf(working.destructableWalls.walls, cell, placed), c.destructableIndex, c.moreDestructable);
    split(placesOf(working.windowWalls.walls, cell, placed), c.windowIndex, c.moreWindows);
    if (placed) {
        c.secretIndex = wallListPosition(*placed, secret, cell);
        c.destructableIndex = wallListPosition(*placed, destructable, cell);
        c.windowIndex = wallListPosition(*placed, window, cell);
    }
    // The further records in list order, past the first of the cell.
    std::size_t seen = 0;
    for (const map::SecretWall& s : working.secretWalls.walls)
        if (s.x == cell.x && s.y == cell.y && seen++ > 0)
            c.moreSecrets.push_back({moreSecrets.at(seen - 2), s});
    if (!c.state) {
        // A cell left without a wall takes no entries.
        c.moreSecrets.clear();
        c.moreDestructable.clear();
        c.moreWindows.clear();
    }
    return c;
}

void snapshotWalls(const MapDocument& base, const MapDocument& working, Edit& out) {
    const bool sameLists = base.secretWalls.walls == working.secretWalls.walls &&
                           base.destructableWalls.walls == working.destructableWalls.walls &&
                           base.windowWalls.walls == working.windowWalls.walls;
    // Both maps' cells in order, walked together: with the same lists, a
    // cell whose wall is alike in both is in the same state, and only the
    // others are looked up in the lists.
    std::set<Cell> changed;
    auto b = base.walls.begin(), w = working.walls.begin();
    while (b != base.walls.end() || w != working.walls.end()) {
        Cell cell;
        bool alike = false;
        if (w == working.walls.end() || (b != base.walls.end() && b->first < w->first)) {
            cell = (b++)->first;
        } else if (b == base.walls.end() || w->first < b->first) {
            cell = (w++)->first;
        } else {
            cell = b->first;
            alike = sameLists && b->second == w->second;
            ++b, ++w;
        }
        if (!alike && !sameWallState(base.wallAt(cell), working.wallAt(cell)))
            changed.insert(cell);
    }
    const std::vector<Cell> secret = cellsOf(working.secretWalls.walls);
    const std::vector<Cell> destructable = cellsOf(working.destructableWalls.walls);
    const std::vector<Cell> window = cellsOf(working.windowWalls.walls);
    WallsOp op;
    if (sameLists) {
        for (const Cell& cell : changed)
            op.changes.push_back(changeTo(working, cell, nullptr, secret, destructable, window));
    } else {
        std::set<Cell> clearing = changed;
        addCells(clearing, base.secretWalls.walls);
        addCells(clearing, base.destructableWalls.walls);
        addCells(clearing, base.windowWalls.walls);
        for (const Cell& cell : clearing)
            if (base.walls.contains(cell))
                op.changes.push_back({cell, std::nullopt, -1, -1, -1});
        std::set<Cell> placing = changed;
        addCells(placing, working.secretWalls.walls);
        addCells(placing, working.destructableWalls.walls);
        addCells(placing, working.windowWalls.walls);
        std::set<Cell> placed;
        for (const Cell& cell : placing) {
            if (!working.walls.contains(cell))
                continue;
            op.changes.push_back(changeTo(working, cell, &placed, secret, destructable, window));
            placed.insert(cell);
        }
    }
    if (!op.changes.empty())
        out.ops.push_back(std::move(op));
}

void snapshotTiles(const MapDocument& base, const MapDocument& working, Edit& out) {
    TilesOp op;
    const auto slot = [&](const std::optional<map::FloorTile>& a, const std::optional<map::FloorTile>& b, int x,
                          int y) {
        if (a == b)
            return;
        op.changes.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), b});
    };
    for (std::size_t r = 0; r < TileGrid::side; ++r)
        for (std::size_t c = 0; c < TileGrid::side; ++c) {
            const std::size_t i = r * TileGrid::side + c;
            const TileCell& a = base.tiles[i];
            const TileCell& b = working.tiles[i];
            if (a == b)
                continue;
            const int col = static_cast<int>(c);
            const int row = static_cast<int>(r);
            slot(a.odd, b.odd, 2 * col + 1, 2 * row - 1);
            slot(a.even, b.even, 2 * col, 2 * row);
        }
    if (!op.changes.empty())
        out.ops.push_back(std::move(op));
}

bool snapshotObjects(const MapDocument& base, const MapDocument& working, Edit& out) {
    ReplaceObjectsOp replaced;
    std::vector<std::tuple<std::int32_t, std::uint32_t>> fresh;
    for (const auto& [id, object] : working.objects) {
        const auto there = base.objects.find(id);
        if (there != base.objects.end()) {
            if (!(there->second == object))
                replaced.objects.push_back({id, object});
            continue;
        }
        std::int32_t depth = 0;
        for (const DocObject* at = &object; at->carrier != 0;) {
            if (++depth == 64)
                break;
            const auto owner = working.objects.find(at->carrier);
            if (owner == working.objects.end())
                break;
            at = &owner->second;
        }
        fresh.emplace_back(depth, id);
    }
    std::sort(fresh.begin(), fresh.end());
    AddObjectsOp added;
    for (const auto& [depth, id] : fresh)
        added.objects.push_back({id, working.objects.at(id)});
    RemoveObjectsOp removed;
    for (const auto& [id, object] : base.objects) {
        if (working.objects.contains(id))
            continue;
        if (object.carrier != 0 && !working.objects.contains(object.carrier)) {
            if (base.objects.contains(object.carrier))
                continue; // removing its owner removes it
            return false;
        }
        removed.ids.push_back(id);
    }
    if (!added.objects.empty())
        out.ops.push_back(std::move(added));
    if (!replaced.objects.empty())
        out.ops.push_back(std::move(replaced));
    if (!removed.ids.empty())
        out.ops.push_back(std::move(removed));
    return true;
}

void snapshotWaypoints(const MapDocument& base, const MapDocument& working, Edit& out) {
    const auto& before = base.wayPoints.waypoints;
    const auto& after = working.wayPoints.waypoints;
    if (before == after)
        return;
    std::set<std::uint32_t> kept;
    for (const map::Waypoint& w : after)
        kept.insert(w.id);
    WaypointsOp op;
    for (const map::Waypoint& w : before)
        if (!kept.contains(w.id))
            op.changes.push_back({w.id, std::nullopt, -1, false});
    for (std::size_t i = 0; i < after.size(); ++i)
        op.changes.push_back({after[i].id, after[i], static_cast<std::int32_t>(i), false});
    out.ops.push_back(std::move(op));
}

} // namespace

std::optional<Edit> compactSnapshot(const MapDocument& base, const MapDocument& working) {
    Edit out;
    out.label = "Snapshot";
    snapshotWalls(base, working, out);
    snapshotTiles(base, working, out);
    if (!snapshotObjects(base, working, out))
        return std::nullopt;
    snapshotWaypoints(base, working, out);
    if (!sameMapInfo(base.info, working.info))
        out.ops.push_back(MapInfoOp{working.info});
    if (!sameAmbientData(base.ambientData, working.ambientData))
        out.ops.push_back(AmbientOp{working.ambientData});
    if (!sameMapIntro(base.mapIntro, working.mapIntro))
        out.ops.push_back(MapIntroOp{working.mapIntro});
    if (!sameDebugData(base.debugData, working.debugData))
        out.ops.push_back(DebugDataOp{working.debugData});
    if (!samePolygons(base.polygons, working.polygons) || base.polygonIds != working.polygonIds) {
        if (working.polygons.polygons.size() != working.polygonIds.size())
            return std::nullopt;
        const map::Polygons& p = working.polygons;
        out.ops.push_back(PolygonsOp{p.version, p.points, p.polygons, working.polygonIds, std::nullopt, {}});
    }
    if (!sameGroups(base.groupData, working.groupData) || base.groupIds != working.groupIds) {
        if (working.groupData.groups.size() != working.groupIds.size())
            return std::nullopt;
        const map::GroupData& g = working.groupData;
        out.ops.push_back(GroupsOp{g.version, g.groups, working.groupIds, std::nullopt, {}});
    }
    if (!sameScriptObject(base.scriptObject, working.scriptObject))
        out.ops.push_back(ScriptObjectOp{working.scriptObject});
    if (base.scriptSource != working.scriptSource)
        out.ops.push_back(ScriptSourceOp{working.scriptSource});
    out.ops.push_back(SectionsOp{working.sections});
    return out;
}

} // namespace qor::mapedit
