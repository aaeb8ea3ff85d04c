#include "server/saves/saved_walls.h"

#include "server/world/host_client.h"
#include "server/world/world.h"

#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qor::server {

namespace {

// A wall's cell is stored as one byte each, and x 255 ends the list.
constexpr std::int64_t largestStoredX = 254, largestStoredY = 255;
constexpr std::uint8_t noMinimapGroup = 100;
// How far from a polygon's edge a wall's centre may lie and still belong to it.
constexpr double edgeReach = 10.0;
constexpr std::int32_t wallCellSize = 23;

bool nearEdge(const MapPolygon::Point& a, const MapPolygon::Point& b, double px, double py) {
    const double ex = static_cast<double>(b.x) - a.x;
    const double ey = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (!(length > 0))
        return false;
    const double dx = ex / length, dy = ey / length;
    const double vx = px - a.x, vy = py - a.y;
    const double across = std::fabs(dx * vy - dy * vx);
    const double along = dx * vx + dy * vy;
    return across <= edgeReach && along >= 0 && along <= length;
}

} // namespace

KeptWalls keptWalls(const World& world) {
    KeptWalls kept;
    for (const auto& [cell, wall] : world.wallRecords) {
        if (wall.broken || wall.doorId != 0)
            continue;
        kept.walls.push_back({cell.first, cell.second, &wall});
        kept.minX = std::min<std::int64_t>(kept.minX, cell.first);
        kept.minY = std::min<std::int64_t>(kept.minY, cell.second);
    }
    std::stable_sort(kept.walls.begin(), kept.walls.end(),
                     [](const KeptWall& a, const KeptWall& b) { return a.cell->serial < b.cell->serial; });
    return kept;
}

std::optional<std::uint8_t> magicWallMaterial(const qor::things::ThingDb& things) {
    // A wall's material is one byte: a material past 255 names no wall.
    const std::size_t count = std::min<std::size_t>(things.walls.size(), 256);
    for (std::size_t i = 0; i < count; ++i)
        if (things.walls[i].name == "MagicWallSystemUseOnly")
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

StoredFacings::StoredFacings(World& world) : world_(&world) {
    // Room for every entry first: once a facing has changed nothing may
    // throw, or the destructor (which a throwing constructor skips) would
    // not put it back.
    saved_.reserve(world.magicWalls.size());
    // From the newest entry to the oldest, so that where two entries reshaped
    // one wall the oldest (the facing before any spell) is the one that stays.
    for (auto it = world.magicWalls.rbegin(); it != world.magicWalls.rend(); ++it) {
        if (!it->covered)
            continue;
        if (WallCell* cell = world.wallCell(it->cellX, it->cellY)) {
            saved_.push_back({cell, cell->facing});
            cell->facing = it->oldFacing;
        }
    }
    world.noteWallChange();
}

StoredFacings::~StoredFacings() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        it->cell->facing = it->facing;
    world_->noteWallChange();
}

std::uint8_t wallMinimapGroup(World& world, std::int32_t x, std::int32_t y) {
    const std::int32_t cx = x * wallCellSize + wallCellSize / 2;
    const std::int32_t cy = y * wallCellSize + wallCellSize / 2;
    // The point test turns its ray with every call; a save must not change
    // what the next frame's tests see.
    const std::uint32_t rayTurn = world.polygonRayTurn;
    const std::uint32_t inside = world.polygonAt(cx, cy, 0, false);
    world.polygonRayTurn = rayTurn;
    if (inside != 0)
        return world.polygons[inside - 1].minimapGroup;
    for (const MapPolygon& polygon : world.polygons) {
        const std::size_t n = polygon.points.size();
        for (std::size_t i = 0; i < n; ++i)
            if (nearEdge(polygon.points[i], polygon.points[(i + 1) % n], cx, cy))
                return polygon.minimapGroup;
    }
    return noMinimapGroup;
}

qor::map::WallMap savedWallMap(World& world, const KeptWalls& kept, std::optional<std::uint8_t> magicMaterial) {
    qor::map::WallMap map;
    map.version = 7;
    // The box of every kept wall; the smallest corner starts at 256 and the
    // largest at 0, so no wall gives 256, 256 and -255 (0xFFFFFF01) each way.
    std::int64_t maxX = 0, maxY = 0;
    for (const KeptWall& k : kept.walls) {
        maxX = std::max<std::int64_t>(maxX, k.x);
        maxY = std::max<std::int64_t>(maxY, k.y);
    }
    map.baseX = static_cast<std::uint32_t>(kept.minX);
    map.baseY = static_cast<std::uint32_t>(kept.minY);
    map.width = static_cast<std::uint32_t>(maxX - kept.minX + 1);
    map.height = static_cast<std::uint32_t>(maxY - kept.minY + 1);

    // Row by row, each row by x: the kept walls are exactly the cells of the
    // box that hold a standing wall.
    std::vector<KeptWall> cells = kept.walls;
    std::sort(cells.begin(), cells.end(),
              [](const KeptWall& a, const KeptWall& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const bool unseen = (world.flags & world_flag::StaticAsObjects) != 0;
    for (const KeptWall& k : cells) {
        const WallCell* wall = world.wallAt(k.x, k.y);
        if (!wall || (magicMaterial && wall->material == *magicMaterial))
            continue;
        if (k.x < 0 || k.y < 0 || k.x > largestStoredX || k.y > largestStoredY)
            throw qor::FormatError("WallMap: wall cell (" + std::to_string(k.x) + ", " + std::to_string(k.y) +
                                   ") lies off the grid");
        qor::map::Wall w;
        w.x = static_cast<std::uint8_t>(k.x);
        w.y = static_cast<std::uint8_t>(k.y);
        w.facing = static_cast<std::uint8_t>((wall->facing & 0x7F) | ((wall->mapFlag & 1) << 7));
        w.material = wall->material;
        w.variant = wall->variation;
        w.minimapGroup = wallMinimapGroup(world, k.x, k.y);
        if (unseen)
            w.extra = 0;
        else if (world.hostClient && world.hostClient->keepsMapEntry(k.x, k.y))
            w.extra = 1;
        else
            w.extra = wall->seventh;
        map.walls.push_back(w);
    }
    return map;
}

qor::map::SecretWalls savedSecretWalls(const KeptWalls& kept) {
    qor::map::SecretWalls out;
    out.version = 2;
    for (const KeptWall& k : kept.walls) {
        const WallCell& c = *k.cell;
        if (!c.secret)
            continue;
        qor::map::SecretWall s;
        s.x = static_cast<std::uint32_t>(k.x);
        s.y = static_cast<std::uint32_t>(k.y);
        s.wait = c.wait;
        s.flags = c.secretFlags;
        s.state = c.state;
        s.openAmount = c.openness;
        s.timer = c.timer;
        s.seenBy = c.seenBy;
        out.walls.push_back(s);
    }
    return out;
}

qor::map::DestructableWalls savedBreakableWalls(const KeptWalls& kept) {
    qor::map::DestructableWalls out;
    out.version = 1;
    for (const KeptWall& k : kept.walls)
        if (k.cell->breakable)
            out.walls.push_back({static_cast<std::uint32_t>(k.x), static_cast<std::uint32_t>(k.y)});
    return out;
}

qor::map::WindowWalls savedWindowWalls(const KeptWalls& kept) {
    qor::map::WindowWalls out;
    out.version = 2;
    for (const KeptWall& k : kept.walls)
        if (k.cell->window)
            out.walls.push_back({static_cast<std::uint32_t>(k.x), static_cast<std::uint32_t>(k.y)});
    return out;
}

} // namespace qor::server
