#include "server/motion/path_search.h"

#include "server/world/world.h"

#include "qor/core/random.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr int N = wallGridSize;

bool inGrid(int x, int y) {
    return x >= 0 && y >= 0 && x < N && y < N;
}

NavCell& cellAt(World& w, int x, int y) {
    return w.navGrid->cells[static_cast<std::size_t>(x) * N + static_cast<std::size_t>(y)];
}

int cellOf(float c) {
    return static_cast<int>(c * (1.0f / 23.0f));
}

// Cells an object's extent touches (by 9 sample points per cell).
template <class Visit>
void forTouchedCells(const ServerObject& o, float grow, Visit&& visit) {
    if (o.shapeKind != 2 && o.shapeKind != 3)
        return;
    float reach = 0;
    const float radius = o.shapeRadius + grow;
    const float width = o.shapeWidth + 2 * grow, height = o.shapeHeight + 2 * grow;
    if (o.shapeKind == 2)
        reach = radius;
    else
        reach = (width + height) * 0.35355f;
    const int x0 = std::max(0, cellOf(o.x - reach)), x1 = std::min(N - 1, cellOf(o.x + reach));
    const int y0 = std::max(0, cellOf(o.y - reach)), y1 = std::min(N - 1, cellOf(o.y + reach));
    static constexpr float samples[3] = {2.3f, 11.5f, 20.7f};
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j) {
            bool touched = false;
            for (float sx : samples)
                for (float sy : samples) {
                    const float px = static_cast<float>(i) * 23 + sx - o.x;
                    const float py = static_cast<float>(j) * 23 + sy - o.y;
                    if (o.shapeKind == 2) {
                        touched |= px * px + py * py <= radius * radius;
                    } else {
                        // The box turned 45 degrees: a diamond in map axes.
                        const float u = (px + py) * 0.70710678f, v = (px - py) * 0.70710678f;
                        touched |= std::fabs(u) <= width / 2 && std::fabs(v) <= height / 2;
                    }
                }
            if (touched)
                visit(i, j);
        }
}

void stampObstacle(World& w, const ServerObject& o) {
    if (o.classes & (DOOR | ELEVATOR | ELEVATOR_SHAFT))
        return;
    const bool fire = (o.classes & FIRE) != 0;
    if (!fire && (o.flags & (BELOW | ALLOW_OVERLAP | NO_COLLIDE)))
        return;
    const bool obstacle = (o.classes & OBSTACLE) || (o.flags & NO_UPDATE);
    if (!obstacle && !fire)
        return;
    const float grow = (o.classes & DANGEROUS) ? 11.5f : 0.0f;
    const std::uint32_t gen = w.navGrid->obstacleGeneration;
    forTouchedCells(o, grow, [&](int i, int j) {
        NavCell& c = cellAt(w, i, j);
        if (c.obstacleStamp != gen) {
            c.obstacleStamp = gen;
            c.flags &= ~(nav_flag::MovableWalker | nav_flag::MovableFlier | nav_flag::Fire);
        }
        if (obstacle)
            c.flags |= (o.flags & SHORT) ? nav_flag::MovableWalker : (nav_flag::MovableWalker | nav_flag::MovableFlier);
        if (fire)
            c.flags |= nav_flag::Fire;
    });
}

void refreshObstacles(World& w, std::uint32_t frame) {
    auto& g = *w.navGrid;
    if (w.obstaclesCurrent || frame - g.lastRefresh <= 14)
        return;
    g.lastRefresh = frame;
    ++g.obstacleGeneration;
    for (auto& [id, o] : w.objects)
        if (!(o.flags & DESTROYED) && o.holderId == 0)
            stampObstacle(w, o);
    w.obstaclesCurrent = true;
}

std::uint16_t fixedBit(const ServerObject& mover) {
    return (mover.flags & AIRBORNE) ? nav_flag::FixedFlier : nav_flag::FixedWalker;
}

bool doorShut(const ServerObject& d) {
    return d.doorCurrentSwing == d.doorDirection;
}

// A wall code for a corner of a diagonal step, with whether a key was used.
struct Corner {
    bool clear;
    bool usedKey;
};

Corner cornerClear(World& w, const ServerObject& mover, int x, int y, const std::array<int, 4>& codes,
                   bool keyAllowed) {
    if (!inGrid(x, y))
        return {true, false};
    const WallCell* c = w.wallCell(x, y);
    if (!c)
        return {true, false};
    int code = c->facing;
    if (c->doorId) {
        const ServerObject* d = w.objectById(c->doorId);
        if (!d || d->doorLock == 0)
            return {true, false};
        if (keyAllowed && canUnlockDoor(w, mover, d->doorLock))
            return {true, true};
        if (!doorShut(*d))
            return {true, false};
        code = doorWallCode(*d);
    } else {
        if (c->window && (mover.flags & AIRBORNE))
            return {true, false};
        if (c->secret && c->openness > 11)
            return {true, false};
    }
    if (code == -1)
        return {true, false};
    return {std::find(codes.begin(), codes.end(), code) != codes.end(), false};
}

struct Node {
    std::uint16_t x, y;
    std::int32_t parent;
    std::uint8_t flags; // 4 portal node
    std::uint32_t portal;
};

struct Scratch {
    std::vector<Node> nodes;
    std::vector<std::int32_t> current, next;
    bool inUse = false;
    Scratch() {
        nodes.reserve(pathNodeLimit + 8);
        current.reserve(pathNodeLimit);
        next.reserve(pathNodeLimit);
    }
};

thread_local Scratch pathScratch;

void buildPoints(World& w, const std::vector<Node>& nodes, std::int32_t end, bool reached, float gx, float gy,
                 PathResult& out) {
    out.points.clear();
    out.portals.clear();
    if (end < 0)
        return;
    const Node& e = nodes[static_cast<std::size_t>(end)];
    auto centre = [](int c) { return static_cast<float>(c) * 23 + 11.5f; };
    if (reached) {
        out.points.emplace_back(gx, gy);
    } else if ((e.flags & 4) && w.objectById(e.portal)) {
        const ServerObject* p = w.objectById(e.portal);
        out.points.emplace_back(p->x, p->y);
        out.portals.push_back(e.portal);
    } else {
        out.points.emplace_back(centre(e.x), centre(e.y));
    }
    for (std::int32_t child = end, parent = e.parent; parent >= 0;
         child = parent, parent = nodes[static_cast<std::size_t>(parent)].parent) {
        const Node& c = nodes[static_cast<std::size_t>(child)];
        const Node& p = nodes[static_cast<std::size_t>(parent)];
        const ServerObject* portal = (p.flags & 4) ? w.objectById(p.portal) : nullptr;
        if (portal) {
            out.points.emplace_back(portal->x, portal->y);
            const int dx = c.x - p.x, dy = c.y - p.y;
            const bool near =
                dx * dx + dy * dy <= 4761 &&
                w.seams->motion->traceRay(w, 1, static_cast<float>(p.x) * 23 + 11, static_cast<float>(p.y) * 23 + 11,
                                          static_cast<float>(c.x) * 23 + 11, static_cast<float>(c.y) * 23 + 11);
            if (!near && out.portals.size() < 8)
                out.portals.push_back(p.portal);
            continue;
        }
        auto side = [](int pc, int cc) {
            const float base = static_cast<float>(pc) * 23;
            return cc > pc ? base + 20.7f : (cc < pc ? base + 2.3f : base + 11.5f);
        };
        out.points.emplace_back(side(p.x, c.x), side(p.y, c.y));
    }
    std::reverse(out.points.begin(), out.points.end());
}

// The portal object of a portal cell and where it leads.
const ServerObject* portalAt(World& w, int x, int y, std::uint16_t flags, float& dx, float& dy) {
    std::uint32_t cls = ELEVATOR_SHAFT;
    if (flags & nav_flag::Hole)
        cls = HOLE;
    else if (flags & nav_flag::Transporter)
        cls = TRANSPORTER;
    else if (flags & nav_flag::Elevator)
        cls = ELEVATOR;
    const ServerObject* found = nullptr;
    for (auto& [id, o] : w.objects)
        if ((o.classes & cls) && o.holderId == 0 && !(o.flags & DESTROYED) && cellOf(o.x) == x && cellOf(o.y) == y)
            found = &o;
    if (!found || !(found->flags & ENABLED))
        return nullptr;
    if (cls == HOLE) {
        if (!found->trapDoorData)
            return nullptr;
        dx = found->trapDoorData->fallX;
        dy = found->trapDoorData->fallY;
        return found;
    }
    std::uint32_t target = 0;
    if (cls == TRANSPORTER)
        target = found->transporterData ? found->transporterData->target : 0;
    else
        target = found->partnerId;
    const ServerObject* t = w.objectById(target);
    if (!t || (cls == TRANSPORTER && !(t->classes & TRANSPORTER)))
        return nullptr;
    dx = t->x;
    dy = t->y;
    return found;
}

} // namespace

void buildNavGrid(World& w) {
    if (!w.navGrid)
        w.navGrid = std::make_shared<NavGrid>();
    auto& g = *w.navGrid;
    g.cells.assign(static_cast<std::size_t>(N) * N, NavCell{});
    g.searchId = 0;
    g.obstacleGeneration = 0;
    for (auto& [id, o] : w.objects) {
        if ((o.flags & DESTROYED) || o.holderId != 0)
            continue;
        stampObstacle(w, o);
        if (o.classes & DOOR)
            continue;
        const int cx = cellOf(o.x), cy = cellOf(o.y);
        std::uint16_t mark = 0;
        if (o.classes & HOLE)
            mark = nav_flag::Hole;
        else if (o.classes & TRANSPORTER)
            mark = nav_flag::Transporter;
        else if (o.classes & ELEVATOR)
            mark = nav_flag::Elevator;
        else if (o.classes & ELEVATOR_SHAFT)
            mark = nav_flag::Shaft;
        if (mark && inGrid(cx, cy))
            cellAt(w, cx, cy).flags |= mark;
        if ((o.classes & IMMOBILE) && !(o.flags & (BELOW | ALLOW_OVERLAP | NO_COLLIDE))) {
            const std::uint16_t bits =
                (o.flags & SHORT) ? nav_flag::FixedWalker : (nav_flag::FixedWalker | nav_flag::FixedFlier);
            forTouchedCells(o, 0, [&](int i, int j) { cellAt(w, i, j).flags |= bits; });
        }
    }
    for (const auto& wp : w.waypoints) {
        const int cx = cellOf(wp.x), cy = cellOf(wp.y);
        if ((wp.roamClasses & 0x80) && inGrid(cx, cy) && wp.x >= 0 && wp.y >= 0)
            cellAt(w, cx, cy).flags |= nav_flag::Waypoint;
    }
}

bool canUnlockDoor(const World& w, const ServerObject& mover, std::uint8_t lock) {
    static constexpr std::string_view keys[] = {"SilverKey", "GoldKey", "RubyKey", "SapphireKey"};
    if (lock < 1 || lock > 4 || mover.ownerId != 0)
        return false;
    for (std::uint32_t id : mover.inventory) {
        const ServerObject* k = w.objectById(id);
        if (k && (k->classes & KEY) && atomName(k->typeAtom) == keys[lock - 1])
            return true;
    }
    return false;
}

int doorWallCode(const ServerObject& door) {
    const double a = (door.doorCurrentSwing & 31) * (2 * 3.14159265358979323846 / 32);
    const auto ox = static_cast<int>(std::lround(32 * std::cos(a)));
    const auto oy = static_cast<int>(std::lround(32 * std::sin(a)));
    if (ox == 0 || oy == 0)
        return -1;
    return (ox > 0) == (oy > 0) ? 1 : 0;
}

int navWallCode(World& w, const ServerObject& mover, std::minstd_rand& rng, int x, int y) {
    if (!inGrid(x, y))
        return -1;
    const WallCell* c = w.wallCell(x, y);
    if (!c)
        return -1;
    if (c->doorId) {
        const ServerObject* d = w.objectById(c->doorId);
        if (!d || !doorShut(*d))
            return -1;
        const int code = doorWallCode(*d);
        if (code == -1)
            return -1;
        if (d->ownerId != 0)
            return qor::uniformInt(rng, 0, 100) >= 50 ? code : -1;
        if (d->doorLock >= 1 && d->doorLock <= 5 && !canUnlockDoor(w, mover, d->doorLock))
            return code;
        return -1;
    }
    if (c->window && (mover.flags & AIRBORNE))
        return -1;
    if (c->secret && ((c->secretFlags & 2) || c->openness > 11))
        return -1;
    return c->facing;
}

bool navFloorSafe(World& w, const ServerObject& mover, int x, int y) {
    if ((mover.flags & AIRBORNE) || (mover.subclasses & monster_subclass::IMMUNE_FIRE))
        return true;
    NavCell* cell = (inGrid(x, y) && w.navGrid) ? &cellAt(w, x, y) : nullptr;
    if (cell && cell->floor)
        return cell->floor == 1;
    const float bx = static_cast<float>(x) * 23, by = static_cast<float>(y) * 23;
    const bool unsafe = w.floorTypeAt(bx + 11.5f, by) == 6 || w.floorTypeAt(bx + 23, by + 11.5f) == 6 ||
                        w.floorTypeAt(bx, by + 11.5f) == 6 || w.floorTypeAt(bx + 11.5f, by + 23) == 6;
    if (cell)
        cell->floor = unsafe ? 2 : 1;
    return !unsafe;
}

bool navCellPassable(World& w, const ServerObject& mover, int x, int y) {
    if (!inGrid(x, y))
        return true;
    const NavCell& c = cellAt(w, x, y);
    if (c.flags & fixedBit(mover))
        return false;
    if (c.obstacleStamp != w.navGrid->obstacleGeneration)
        return true;
    if (mover.flags & AIRBORNE)
        return !(c.flags & nav_flag::MovableFlier);
    if (c.flags & nav_flag::MovableWalker)
        return false;
    return (mover.subclasses & monster_subclass::IMMUNE_FIRE) || !(c.flags & nav_flag::Fire);
}

bool segmentClear(World& w, const ServerObject& mover, float x1, float y1, float x2, float y2) {
    GridBox box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    box.minX -= 1;
    box.minY -= 1;
    box.maxX += 1;
    box.maxY += 1;
    bool clear = true;
    ServerObject& self = const_cast<ServerObject&>(mover);
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &mover || (o.flags & (ALLOW_OVERLAP | NO_COLLIDE)) || (o.classes & PICKUP))
            return true;
        bool blocks = false;
        if (o.classes & (MONSTER | PLAYER))
            blocks = !w.isEnemy(self, o);
        else if (o.classes & (IMMOBILE | OBSTACLE))
            blocks = true;
        if (!blocks)
            return true;
        const float dx = x2 - x1, dy = y2 - y1;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((o.x - x1) * dx + (o.y - y1) * dy) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const float nx = x1 + t * dx - o.x, ny = y1 + t * dy - o.y;
        float r = o.shapeKind == 2 ? o.shapeRadius : (o.shapeKind == 3 ? (o.shapeWidth + o.shapeHeight) * 0.35355f : 0);
        if (nx * nx + ny * ny <= r * r) {
            clear = false;
            return false;
        }
        return true;
    });
    return clear;
}

PathResult findPath(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, bool away,
                    float gx, float gy, const CellPredicate& predicate, int maxLevels) {
    PathResult result;
    findPath(w, mover, rng, frame, away, gx, gy, predicate, maxLevels, result);
    return result;
}

void findPath(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, bool away, float gx,
              float gy, const CellPredicate& predicate, int maxLevels, PathResult& result) {
    result.points.clear();
    result.portals.clear();
    result.status = 2;
    if (!w.navGrid || w.navGrid->cells.empty())
        buildNavGrid(w);
    refreshObstacles(w, frame);
    auto& g = *w.navGrid;
    const std::uint32_t search = ++g.searchId;

    // A search inside a search (a predicate that searches) gets its own
    // storage; only then is any made.
    std::optional<Scratch> own;
    Scratch& s = pathScratch.inUse ? own.emplace() : pathScratch;
    s.inUse = true;
    s.nodes.clear();
    s.current.clear();
    s.next.clear();

    int sx = cellOf(mover.x), sy = cellOf(mover.y);
    if (navWallCode(w, mover, rng, sx, sy) != -1) {
        const float ox = mover.x - (static_cast<float>(sx) * 23 + 11.5f);
        const float oy = mover.y - (static_cast<float>(sy) * 23 + 11.5f);
        if (std::fabs(ox) > std::fabs(oy))
            sx += ox > 0 ? 1 : -1;
        else
            sy += oy > 0 ? 1 : -1;
    }
    sx = std::clamp(sx, 0, N - 1);
    sy = std::clamp(sy, 0, N - 1);
    bool escapingImpassable = !navCellPassable(w, mover, sx, sy);
    bool escapingRefused = predicate && !predicate(sx, sy);
    const int goalX = cellOf(gx), goalY = cellOf(gy);
    const bool goalInGrid = gx >= 0 && gy >= 0;
    double best = away ? 0 : 999999;
    std::int32_t bestNode = -1;

    auto finish = [&](std::int32_t end, bool reached, std::int32_t status) {
        buildPoints(w, s.nodes, end, reached, gx, gy, result);
        result.status = status;
        s.inUse = false;
    };

    s.nodes.push_back({static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy), -1, 0, 0});
    cellAt(w, sx, sy).searchStamp = search;
    s.current.push_back(0);
    static constexpr int dirs[8][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    const std::uint16_t fixed = fixedBit(mover);
    for (int level = 0;; ++level) {
        bool escapeFound = false, acceptedFound = false;
        for (std::size_t f = 0; f < s.current.size(); ++f) {
            const std::int32_t ni = s.current[f];
            const Node node = s.nodes[static_cast<std::size_t>(ni)];
            const double d = (double(node.x) - goalX) * (double(node.x) - goalX) +
                             (double(node.y) - goalY) * (double(node.y) - goalY);
            if (!away) {
                if (d < best) {
                    best = d;
                    bestNode = ni;
                }
                if (!escapingImpassable && !escapingRefused && goalInGrid && node.x == goalX && node.y == goalY)
                    return finish(ni, true, 0);
            } else if (d > best) {
                best = d;
                bestNode = ni;
            }
            const int r = qor::uniformInt(rng, 0, 7);
            for (int k = 0; k < 8; ++k) {
                const int dx = dirs[(r + k) % 8][0], dy = dirs[(r + k) % 8][1];
                const int tx = node.x + dx, ty = node.y + dy;
                if (!inGrid(tx, ty))
                    continue;
                NavCell& target = cellAt(w, tx, ty);
                if (target.searchStamp == search)
                    continue;
                target.searchStamp = search;
                bool take = false;
                const float cx = static_cast<float>(node.x) * 23 + 11, cy = static_cast<float>(node.y) * 23 + 11;
                if (!away && tx == goalX && ty == goalY && segmentClear(w, mover, cx, cy, gx, gy) &&
                    w.seams->motion->traceRay(w, (mover.flags & AIRBORNE) ? 5 : 1, cx, cy, gx, gy)) {
                    take = true;
                } else {
                    take = true;
                    if (dx != 0 && dy != 0) {
                        std::array<int, 4> c1{}, c2{};
                        int ax = node.x, ay = node.y, bx = node.x, by = node.y;
                        if (dx == 1 && dy == 1) {
                            ay += 1, bx += 1, c1 = {1, 6, 9, 10}, c2 = {1, 4, 7, 8};
                        } else if (dx == -1 && dy == -1) {
                            ax -= 1, by -= 1, c1 = {1, 6, 9, 10}, c2 = {1, 4, 7, 8};
                        } else if (dx == -1 && dy == 1) {
                            ay += 1, bx -= 1, c1 = {0, 5, 8, 9}, c2 = {0, 3, 7, 10};
                        } else {
                            ax += 1, by -= 1, c1 = {0, 5, 8, 9}, c2 = {0, 3, 7, 10};
                        }
                        const Corner first = cornerClear(w, mover, ax, ay, c1, true);
                        const Corner second =
                            first.clear ? cornerClear(w, mover, bx, by, c2, !first.usedKey) : Corner{false, false};
                        take = first.clear && second.clear;
                        auto fixedAt = [&](int x, int y) { return inGrid(x, y) && (cellAt(w, x, y).flags & fixed); };
                        if (take && (fixedAt(node.x, ty) || fixedAt(tx, node.y)))
                            take = false;
                    }
                    if (take && (navWallCode(w, mover, rng, tx, ty) != -1 || !navFloorSafe(w, mover, tx, ty)))
                        take = false;
                    if (take) {
                        const bool passable = navCellPassable(w, mover, tx, ty);
                        if (escapingImpassable) {
                            if (passable)
                                escapeFound = true;
                            else
                                take = (cellAt(w, node.x, node.y).flags & fixed) || !(target.flags & fixed);
                        } else if (!passable) {
                            take = false;
                        } else if (predicate) {
                            if (escapingRefused) {
                                if (predicate(tx, ty))
                                    acceptedFound = true;
                            } else {
                                take = predicate(tx, ty);
                            }
                        }
                    }
                }
                if (!take)
                    continue;
                if (s.nodes.size() >= pathNodeLimit)
                    return finish(bestNode, false, 1);
                s.nodes.push_back({static_cast<std::uint16_t>(tx), static_cast<std::uint16_t>(ty), ni, 0, 0});
                s.next.push_back(static_cast<std::int32_t>(s.nodes.size() - 1));
            }
            const NavCell& here = cellAt(w, node.x, node.y);
            if (here.flags & nav_flag::Portal) {
                float px = 0, py = 0;
                if (const ServerObject* portal = portalAt(w, node.x, node.y, here.flags, px, py)) {
                    s.nodes[static_cast<std::size_t>(ni)].flags |= 4;
                    s.nodes[static_cast<std::size_t>(ni)].portal = portal->id;
                    if (s.nodes.size() >= pathNodeLimit)
                        return finish(bestNode, false, 1);
                    const int qx = std::clamp(cellOf(px), 0, N - 1), qy = std::clamp(cellOf(py), 0, N - 1);
                    s.nodes.push_back({static_cast<std::uint16_t>(qx), static_cast<std::uint16_t>(qy), ni, 0, 0});
                    s.next.push_back(static_cast<std::int32_t>(s.nodes.size() - 1));
                }
            }
        }
        std::reverse(s.next.begin(), s.next.end());
        if (escapingImpassable && escapeFound) {
            std::erase_if(s.next, [&](std::int32_t i) {
                const Node& n = s.nodes[static_cast<std::size_t>(i)];
                return !navCellPassable(w, mover, n.x, n.y);
            });
            escapingImpassable = false;
        }
        if (escapingRefused && acceptedFound) {
            std::erase_if(s.next, [&](std::int32_t i) {
                const Node& n = s.nodes[static_cast<std::size_t>(i)];
                return !predicate(n.x, n.y);
            });
            escapingRefused = false;
        }
        if (s.next.empty() || (maxLevels > 0 && level + 1 >= maxLevels))
            return finish(bestNode, false, 2);
        std::swap(s.current, s.next);
        s.next.clear();
    }
}

namespace {
void cut(PathResult& r) {
    // A path cut short has lost its goal point: it is never complete.
    if (r.points.size() > pathPointLimit) {
        r.points.resize(pathPointLimit);
        r.status = 1;
    }
}
} // namespace

PathResult pathTo(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x, float y) {
    PathResult r;
    pathTo(w, mover, rng, frame, x, y, r);
    return r;
}

void pathTo(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x, float y,
            PathResult& out) {
    findPath(w, mover, rng, frame, false, x, y, {}, 0, out);
    cut(out);
}

PathResult retreatPath(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x,
                       float y) {
    PathResult r;
    retreatPath(w, mover, rng, frame, x, y, r);
    return r;
}

void retreatPath(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x, float y,
                 PathResult& out) {
    ServerObject& self = const_cast<ServerObject&>(mover);
    auto safe = [&](int cx, int cy) {
        const float px = static_cast<float>(cx) * 23 + 11.5f, py = static_cast<float>(cy) * 23 + 11.5f;
        bool ok = true;
        w.objectGrid.query(GridBox{px - 100, py - 100, px + 100, py + 100}, ObjectGrid::CellList::Centre,
                           [&](ServerObject& o) {
                               const float dx = o.x - px, dy = o.y - py;
                               if (dx * dx + dy * dy < 10000 && w.isEnemy(self, o)) {
                                   ok = false;
                                   return false;
                               }
                               return true;
                           });
        return ok;
    };
    findPath(w, mover, rng, frame, true, x, y, safe, 6, out);
    cut(out);
}

} // namespace qor::server
