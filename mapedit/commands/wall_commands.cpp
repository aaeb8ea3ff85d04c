#include "mapedit/commands/wall_commands.h"

#include "mapedit/commands/wall_lattice.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <set>
#include <unordered_map>

namespace qor::mapedit {
namespace {

std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// The cells a call takes: a bit per cell for the many membership tests,
// and the cells themselves to walk in cell order.
class TakenCells {
public:
    bool insert(Cell cell) {
        if (bits_.test(cellValue(cell)))
            return false;
        bits_.set(cellValue(cell));
        cells_.push_back(cell);
        return true;
    }
    bool contains(Cell cell) const { return bits_.test(cellValue(cell)); }
    bool empty() const { return cells_.empty(); }
    std::size_t size() const { return cells_.size(); }
    // The cells in cell order (by y, then x).
    std::vector<Cell> ordered() const {
        std::vector<Cell> out = cells_;
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::bitset<65536> bits_;
    std::vector<Cell> cells_;
};

// Whether the cell will hold a wall, without building its state.
bool targetHasWall(const WallTargets& targets, const MapDocument& doc, Cell cell) {
    if (auto it = targets.find(cell); it != targets.end())
        return it->second.has_value();
    return doc.walls.contains(cell);
}

bool sameWall(const std::optional<WallState>& a, const std::optional<WallState>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->wall != b->wall || a->hasSecret != b->hasSecret || a->destructable != b->destructable ||
        a->window != b->window)
        return false;
    return !a->hasSecret || a->secret == b->secret;
}

// Gives a standing wall a new facing code: bit 7 and the material stay, the
// variation stays while the material has a picture for it.
void reface(WallTargets& targets, const MapDocument& doc, const things::ThingDb& things, Cell cell, std::uint8_t code) {
    std::optional<WallState> state = doc.wallAt(cell);
    if (!state)
        return;
    map::Wall& w = state->wall;
    w.facing = static_cast<std::uint8_t>((w.facing & 0x80) | code);
    if (w.variant >= wallVariationCount(things, w.material, code))
        w.variant = 0;
    targets[cell] = std::move(state);
}

std::string countLabel(std::string_view verb, std::size_t count, std::string_view one, std::string_view many) {
    std::string label(verb);
    label += std::to_string(count);
    label += count == 1 ? one : many;
    return label;
}

float distanceToEdge(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    float qx = ax;
    float qy = ay;
    if (len2 > 0) {
        const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f);
        qx = ax + t * dx;
        qy = ay + t * dy;
    }
    return std::hypot(px - qx, py - qy);
}

// The polygons' corners as positions, built once for the cells of a call:
// corners whose id names no point are left out, and of two points sharing
// an id the later one counts.
class PolygonCorners {
public:
    explicit PolygonCorners(const MapDocument& doc) : polygons_(doc.polygons.polygons) {
        std::unordered_map<std::uint32_t, Point> points;
        for (const map::PolygonPoint& p : doc.polygons.points)
            points[p.id] = Point{p.x, p.y};
        corners_.reserve(polygons_.size());
        for (const Polygon& polygon : polygons_) {
            std::vector<Point>& list = corners_.emplace_back();
            for (std::uint32_t id : polygon.corners)
                if (auto it = points.find(id); it != points.end())
                    list.push_back(it->second);
        }
    }

    // The group of the first polygon holding the cell's centre, else of the
    // first with an edge within 10 units of it; 100 for none.
    std::uint8_t groupAt(Cell cell) const {
        const float cx = 23.0f * static_cast<float>(cell.x) + 11.0f;
        const float cy = 23.0f * static_cast<float>(cell.y) + 11.0f;
        for (std::size_t k = 0; k < corners_.size(); ++k) {
            const std::vector<Point>& c = corners_[k];
            if (c.empty())
                continue;
            bool inside = false;
            for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
                if ((c[i].y > cy) != (c[j].y > cy) &&
                    cx < (c[j].x - c[i].x) * (cy - c[i].y) / (c[j].y - c[i].y) + c[i].x)
                    inside = !inside;
            }
            if (inside)
                return polygons_[k].minimapGroup;
        }
        for (std::size_t k = 0; k < corners_.size(); ++k) {
            const std::vector<Point>& c = corners_[k];
            for (std::size_t i = 0; i < c.size(); ++i) {
                const Point& a = c[i];
                const Point& b = c[(i + 1) % c.size()];
                if (distanceToEdge(cx, cy, a.x, a.y, b.x, b.y) <= 10.0f)
                    return polygons_[k].minimapGroup;
            }
        }
        return 100;
    }

private:
    struct Point {
        float x;
        float y;
    };
    const std::vector<Polygon>& polygons_;
    std::vector<std::vector<Point>> corners_;
};

} // namespace

int wallVariationCount(const things::ThingDb& things, int material, int facing) {
    if (material < 0 || static_cast<std::size_t>(material) >= things.walls.size() || facing < 0 || facing > 14)
        return 1;
    const std::size_t n = things.walls[static_cast<std::size_t>(material)].directions[facing].size();
    return n == 0 ? 1 : static_cast<int>(std::min<std::size_t>(n, 0x7FFFFFFF));
}

int declaredVariationCount(const things::ThingDb& things, int material) {
    if (material < 0 || static_cast<std::size_t>(material) >= things.walls.size())
        return 0;
    return things.walls[static_cast<std::size_t>(material)].randomVariations;
}

std::int32_t pickVariation(std::uint16_t cell, std::uint32_t seed, std::int32_t lowest, std::int32_t highest) {
    if (highest <= lowest)
        return lowest < 0 ? 0 : lowest;
    const std::uint32_t h = mix(seed + 0x9E3779B9u);
    const std::uint32_t t = mix(h ^ cell);
    // The span can reach 2^32, which 32 bits cannot hold.
    const auto span = static_cast<std::uint64_t>(std::int64_t{highest} - std::int64_t{lowest} + 1);
    const auto offset = static_cast<std::uint32_t>(std::uint64_t{t} % span);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lowest) + offset);
}

std::uint8_t minimapGroupAt(const MapDocument& doc, Cell cell) {
    return PolygonCorners(doc).groupAt(cell);
}

void carryFurtherEntries(const MapDocument& doc, Cell from, WallChange& change) {
    const auto at = [&](const auto& e) { return e.x == from.x && e.y == from.y; };
    const auto further = [&](const auto& list) {
        const auto n = std::count_if(list.begin(), list.end(), at);
        return std::vector<std::int32_t>(n > 1 ? static_cast<std::size_t>(n - 1) : 0, -1);
    };
    if (!change.state)
        return;
    if (change.state->hasSecret) {
        bool first = true;
        for (const map::SecretWall& s : doc.secretWalls.walls)
            if (at(s)) {
                if (!first)
                    change.moreSecrets.push_back({-1, s});
                first = false;
            }
    }
    if (change.state->destructable)
        change.moreDestructable = further(doc.destructableWalls.walls);
    if (change.state->window)
        change.moreWindows = further(doc.windowWalls.walls);
}

Edit wallEdit(const MapDocument& doc, const WallTargets& targets, std::string label) {
    WallsOp op;
    for (const auto& [cell, target] : targets) {
        if (sameWall(target, doc.wallAt(cell)))
            continue;
        // A standing wall that is changed (re-faced, its properties set,
        // painted over) gives up every entry of its cell; those past the
        // first of each list it still joins go with it.
        WallChange change{cell, target, -1, -1, -1};
        if (target && doc.walls.contains(cell))
            carryFurtherEntries(doc, cell, change);
        op.changes.push_back(std::move(change));
    }
    Edit edit;
    edit.label = std::move(label);
    if (!op.changes.empty())
        edit.ops.emplace_back(std::move(op));
    return edit;
}

Edit placeWalls(const MapDocument& doc, const things::ThingDb& things, const std::vector<Cell>& cells,
                const WallPlacement& placement, const ArmMap* arms) {
    WallTargets targets;
    TakenCells taken;
    std::optional<PolygonCorners> polygons; // only when a group is taken from them
    for (Cell cell : cells) {
        if (!isWallCell(cell) || taken.contains(cell))
            continue;
        if (!placement.replaceExisting && doc.walls.contains(cell))
            continue;
        taken.insert(cell);
        WallState state;
        state.wall.x = cell.x;
        state.wall.y = cell.y;
        state.wall.facing = placement.facing;
        state.wall.material = placement.material;
        if (placement.minimapGroup) {
            state.wall.minimapGroup = *placement.minimapGroup;
        } else {
            if (!polygons)
                polygons.emplace(doc);
            state.wall.minimapGroup = polygons->groupAt(cell);
        }
        state.destructable = placement.breakable;
        state.window = placement.window;
        if (placement.secret) {
            state.secret = *placement.secret;
            state.secret.x = cell.x;
            state.secret.y = cell.y;
            state.hasSecret = true;
        }
        targets[cell] = std::move(state);
    }
    if (taken.empty())
        return Edit{};

    std::set<Cell> toReface;
    for (Cell cell : taken.ordered()) {
        std::uint8_t facing = placement.facing;
        if (placement.autoFacing) {
            std::uint8_t mask = 0;
            const ArmMap::const_iterator entry = arms != nullptr ? arms->find(cell) : ArmMap::const_iterator{};
            const bool fromMap = arms != nullptr && entry != arms->end();
            for (std::uint8_t direction : armDirections) {
                const std::optional<Cell> n = neighbourCell(cell, direction);
                if (!n)
                    continue;
                bool counts = false;
                if (fromMap)
                    counts = (entry->second & direction) != 0;
                else if (placement.smartDraw)
                    counts = taken.contains(*n);
                else
                    counts = targetHasWall(targets, doc, *n);
                if (!counts)
                    continue;
                mask |= direction;
                if (!taken.contains(*n))
                    toReface.insert(*n);
            }
            if (auto f = facingForArms(mask))
                facing = *f;
        }
        const int code = facing & 0x7F;
        const int pictures = wallVariationCount(things, placement.material, code);
        std::int32_t variation = 0;
        if (code == 0 || code == 1) {
            const std::int32_t lowest = std::clamp(placement.variationFrom, 0, pictures - 1);
            variation = lowest;
            if (placement.autoVariation) {
                const std::int32_t highest = std::clamp(placement.variationTo, lowest, pictures - 1);
                variation = pickVariation(cellValue(cell), placement.seed, lowest, highest);
            }
        }
        map::Wall& w = targets[cell]->wall;
        w.facing = facing;
        w.variant = static_cast<std::uint8_t>(variation);
    }

    if (placement.autoFacing && !placement.smartDraw) {
        for (Cell cell : toReface) {
            auto standing = doc.walls.find(cell);
            if (standing == doc.walls.end())
                continue;
            const std::uint8_t own = wallArms(standing->second.facing);
            std::uint8_t mask = 0;
            for (std::uint8_t direction : armDirections) {
                const std::optional<Cell> n = neighbourCell(cell, direction);
                if (!n || !targetHasWall(targets, doc, *n))
                    continue;
                if (!taken.contains(*n)) {
                    if ((own & direction) != 0)
                        mask |= direction; // an existing join holds along the wall's own arms
                } else if ((wallArms(targets[*n]->wall.facing) & oppositeArm(direction)) != 0) {
                    mask |= direction;
                }
            }
            const auto f = facingForArms(mask);
            if (f && *f != (standing->second.facing & 0x7F))
                reface(targets, doc, things, cell, *f);
        }
    }

    std::string label = countLabel("Place ", taken.size(), " wall (", " walls (");
    label += placement.material < things.walls.size() ? things.walls[placement.material].name : std::string("wall");
    label += ')';
    return wallEdit(doc, targets, std::move(label));
}

Edit removeWalls(const MapDocument& doc, const things::ThingDb& things, const std::vector<Cell>& cells,
                 bool refaceNeighbours) {
    WallTargets targets;
    TakenCells taken;
    for (Cell cell : cells) {
        if (!doc.walls.contains(cell) || !taken.insert(cell))
            continue;
        targets[cell] = std::nullopt;
    }
    if (taken.empty())
        return Edit{};
    if (refaceNeighbours) {
        std::set<Cell> noted;
        for (Cell cell : taken.ordered())
            for (std::uint8_t direction : armDirections)
                if (auto n = neighbourCell(cell, direction);
                    n && !taken.contains(*n) && targetHasWall(targets, doc, *n))
                    noted.insert(*n);
        for (Cell cell : noted) {
            const map::Wall& standing = doc.walls.at(cell);
            const std::uint8_t own = wallArms(standing.facing);
            std::uint8_t still = 0;
            for (std::uint8_t direction : armDirections) {
                if ((own & direction) == 0)
                    continue;
                if (auto n = neighbourCell(cell, direction); n && targetHasWall(targets, doc, *n))
                    still |= direction;
            }
            if (still == (own & wallNeighbours(doc, cell)))
                continue;
            const auto f = facingForArms(still);
            if (f && *f != (standing.facing & 0x7F))
                reface(targets, doc, things, cell, *f);
        }
    }
    return wallEdit(doc, targets, countLabel("Remove ", taken.size(), " wall", " walls"));
}

Edit setWallStates(const MapDocument& doc, const things::ThingDb& things, const std::map<Cell, WallState>& states,
                   std::string label) {
    WallTargets targets;
    for (const auto& [cell, given] : states) {
        if (!doc.walls.contains(cell))
            continue;
        WallState state = given;
        state.wall.x = cell.x;
        state.wall.y = cell.y;
        if (state.wall.variant >= wallVariationCount(things, state.wall.material, state.wall.facing & 0x7F))
            state.wall.variant = 0;
        if (state.hasSecret) {
            state.secret.x = cell.x;
            state.secret.y = cell.y;
        }
        targets[cell] = std::move(state);
    }
    return wallEdit(doc, targets, std::move(label));
}

} // namespace qor::mapedit
