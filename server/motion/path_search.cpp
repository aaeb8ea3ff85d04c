#include "server/motion/path_search.h"
#include "server/motion/wall_grid.h"

#include "server/world/world.h"

#include "qor/core/random.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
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

// navWallCodeOf for a wall record without a door: it draws nothing.
int doorlessWallCode(const ServerObject& mover, const WallCell& c) {
    if (c.window && (mover.flags & AIRBORNE))
        return -1;
    if (c.secret && ((c.secretFlags & 2) || c.openness > 11))
        return -1;
    return c.facing;
}

// A wall code for a corner of a diagonal step, with whether a key was used.
struct Corner {
    bool clear;
    bool usedKey;
};

// The wall codes that leave a corner of a diagonal step clear, a bit each
// (every code is under 32).
using CodeSet = std::uint32_t;
constexpr CodeSet codeSet(std::initializer_list<int> codes) {
    CodeSet set = 0;
    for (int code : codes)
        set |= CodeSet{1} << code;
    return set;
}
bool codeIn(CodeSet set, int code) {
    return static_cast<unsigned>(code) < 32 && ((set >> code) & 1) != 0;
}

// A corner's wall record with a door.
Corner doorCorner(World& w, const ServerObject& mover, const WallCell* c, CodeSet codes, bool keyAllowed) {
    const ServerObject* d = w.objectById(c->doorId);
    if (!d || d->doorLock == 0)
        return {true, false};
    if (keyAllowed && canUnlockDoor(w, mover, d->doorLock))
        return {true, true};
    if (!doorShut(*d))
        return {true, false};
    const int code = doorWallCode(*d);
    if (code == -1)
        return {true, false};
    return {codeIn(codes, code), false};
}

// The corner's wall record, when it has one (most cells have none).
Corner cornerOfRecord(World& w, const ServerObject& mover, const WallCell* c, CodeSet codes, bool keyAllowed) {
    if (c->doorId)
        return doorCorner(w, mover, c, codes, keyAllowed);
    if (c->window && (mover.flags & AIRBORNE))
        return {true, false};
    if (c->secret && c->openness > 11)
        return {true, false};
    return {codeIn(codes, c->facing), false};
}

// For a side cell of a diagonal step (by its grid index), which lies in the
// grid with the step's two ends. A cell without a wall record is found by its
// presence bit alone, without reaching the record index.
inline Corner cornerClear(World& w, const ServerObject& mover, std::size_t i, CodeSet codes, bool keyAllowed) {
    if (!w.wallRecords.gridHas(i))
        return {true, false};
    return cornerOfRecord(w, mover, w.wallRecords.gridRecord(i), codes, keyAllowed);
}

// The searches' draws of directions, uniformInt(rng, 0, 7) each: eight
// divides 2^30, so no 30-bit draw is rejected for bias and the number is the
// draw's top three bits (each state - 1 at or over 2^30 is passed). The
// generator's state is held here and stepped without the generator's divide:
// 48271 x mod 2^31 - 1 is the product's low 31 bits plus the bits above them,
// less the modulus once when that reaches it. The state is read by one draw
// of the generator stepped back (times the multiplier's inverse). The
// generator is given the state (settled()) before anything else may draw
// from it and before the search returns; after such a use resume() reads the
// state back.
constexpr std::uint64_t drawModulus = 0x7FFFFFFF;
// 48271 ^ (drawModulus - 2), the multiplier's inverse: the modulus is prime.
constexpr std::uint64_t drawInverse = [] {
    std::uint64_t result = 1, base = 48271;
    for (std::uint64_t e = drawModulus - 2; e != 0; e >>= 1) {
        if (e & 1)
            result = result * base % drawModulus;
        base = base * base % drawModulus;
    }
    return result;
}();
static_assert(std::uint64_t{48271} * drawInverse % drawModulus == 1);

class DirectionDraws {
public:
    static_assert(std::minstd_rand::multiplier == 48271 && std::minstd_rand::increment == 0 &&
                  std::minstd_rand::modulus == 0x7FFFFFFF);
    explicit DirectionDraws(std::minstd_rand& rng) : rng_(rng), state_(stateOf(rng)) {}
    int next() {
        // The product's two parts sum to the next state, or to it plus the
        // modulus; in the second case the state is below 2^17, a draw that
        // is always taken.
        for (;;) {
            const std::uint64_t t = std::uint64_t{48271} * state_;
            const std::uint64_t r = (t & drawModulus) + (t >> 31);
            if (r - 1 < (1u << 30)) {
                state_ = r;
                return static_cast<int>((r - 1) >> 27);
            }
            if (r >= drawModulus) {
                state_ = r - drawModulus;
                return static_cast<int>((state_ - 1) >> 27);
            }
            state_ = r;
        }
    }
    // The generator, with every draw taken so far.
    std::minstd_rand& settled() {
        rng_.seed(state_); // a state is never 0, so it is kept as it is
        return rng_;
    }
    // Goes on from the generator's state, after a use that may have drawn.
    void resume() { state_ = stateOf(rng_); }

private:
    // Leaves the generator one draw ahead until it is settled.
    static std::uint64_t stateOf(std::minstd_rand& rng) { return std::uint64_t{rng()} * drawInverse % drawModulus; }
    std::minstd_rand& rng_;
    // Below 2^31, never 0.
    std::uint64_t state_;
};

struct Node {
    std::uint16_t cell;  // x * 256 + y
    std::uint16_t flags; // 4 portal node, its portal's id in Scratch::portals
    std::int32_t parent;
    // A node without a portal, made as one word.
    static Node of(std::int32_t cell, std::int32_t parent) {
        const std::uint64_t word = static_cast<std::uint16_t>(cell) | std::uint64_t{static_cast<std::uint32_t>(parent)}
                                                                          << 32;
        return std::bit_cast<Node>(word);
    }
    int x() const { return cell >> 8; }
    int y() const { return cell & 0xFF; }
};

// The cells a search has marked, a bit each, for a search without a cell
// test: nothing else marks cells while it runs, so a bit is set exactly when
// the cell's searchStamp is the search's. Row x + 1 of 320 bits holds cell
// (x, y) at bit y + 8; the cells round the grid are set in every search, so
// a step off the grid is passed over like a step onto a marked cell.
class MetCells {
public:
    static constexpr std::size_t rowBits = 320;
    static constexpr std::size_t words = (wallGridSize + 2) * rowBits / 64;

    MetCells() : bits_(blank().begin(), blank().end()) {}
    // Unmarks every cell of the grid. Only the rows round those noted since
    // the last clear can hold marks: most searches keep to a few rows, and a
    // row is a few words.
    void clear() {
        // The blank and the marks are apart, so a row is a fixed-size copy.
        const std::uint64_t* const from = blank().data();
        std::uint64_t* const to = bits_.data();
        for (int x = markedLow_ - 1; x <= markedHigh_ + 1; ++x) {
            const auto row = static_cast<std::size_t>(x + 1) * rowWords;
            std::memcpy(to + row, from + row, rowWords * sizeof(std::uint64_t));
        }
        markedLow_ = wallGridSize;
        markedHigh_ = -1;
    }
    // Notes that the cells of rows low to high (in the grid) and of the rows
    // either side may be marked.
    void noteRows(int low, int high) {
        markedLow_ = std::min(markedLow_, low);
        markedHigh_ = std::max(markedHigh_, high);
    }
    // The marks for a search to read and set, held apart from the rows noted
    // (a search's own copy of where they are).
    struct Bits {
        std::uint64_t* words;
        // Marks a cell of a noted row or of a row beside one, by its bit.
        void mark(std::size_t b) const { words[b / 64] |= std::uint64_t{1} << (b % 64); }
        // The nine cells round the cell of bit b and itself: bit (dx + 1) *
        // 3 + dy + 1 for the cell (x + dx, y + dy).
        std::uint32_t around(std::size_t b) const {
            // Three bits lie within the eight bytes from the byte of the
            // first, and the rows' bytes are the same distance apart; the word
            // after the rows keeps the last row's read inside.
            const std::size_t first = b - rowBits - 1;
            const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(words) + first / 8;
            auto row = [bytes, shift = first % 8](std::size_t k) {
                std::uint64_t w;
                std::memcpy(&w, bytes + k * (rowBits / 8), sizeof w);
                return static_cast<std::uint32_t>((w >> shift) & 7);
            };
            return row(0) | row(1) << 3 | row(2) << 6;
        }
    };
    Bits bits() { return {bits_.data()}; }
    // The bit of cell (x, y), and how far a step's target's bit lies from it.
    static std::size_t bit(int x, int y) {
        return static_cast<std::size_t>(x + 1) * rowBits + static_cast<std::size_t>(y + 8);
    }
    // The bit of the cell x * 256 + y in the grid: rows are 64 bits longer.
    static std::size_t bitOfCell(std::uint32_t cell) {
        static_assert(rowBits == wallGridSize + 64);
        return cell + ((cell >> 8) << 6) + rowBits + 8;
    }
    static constexpr std::int32_t stepBits(int dx, int dy) { return dx * static_cast<std::int32_t>(rowBits) + dy; }

private:
    static_assert(std::endian::native == std::endian::little, "bytes of a word are read in memory order");
    static const std::array<std::uint64_t, words + 1>& blank() {
        static const auto b = [] {
            std::array<std::uint64_t, words + 1> t{};
            auto set = [&](std::size_t i) { t[i / 64] |= std::uint64_t{1} << (i % 64); };
            for (int x = -1; x <= wallGridSize; ++x)
                for (int y = -1; y <= wallGridSize; ++y)
                    if (x < 0 || y < 0 || x >= wallGridSize || y >= wallGridSize)
                        set(bit(x, y));
            return t;
        }();
        return b;
    }
    static constexpr std::size_t rowWords = rowBits / 64;
    std::vector<std::uint64_t> bits_;
    // The lowest and highest rows noted since the last clear; none at first.
    int markedLow_ = wallGridSize, markedHigh_ = -1;
};

// A search's storage, kept between searches: nodes and the frontier list
// are written by count into arrays sized once, so a search neither allocates
// nor pays for growth checks. No search holds more than pathNodeLimit nodes.
// A level's nodes are added one after another and taken in the reverse of
// the order they were added in, so a level is a run of node numbers taken
// from the last down; only a level that has had nodes left out is listed.
struct Scratch {
    static constexpr std::size_t listSize = pathNodeLimit + 8;
    std::vector<Node> nodes;
    std::vector<std::uint32_t> portals; // by node, of the portal nodes
    std::vector<std::int32_t> frontier;
    // By level of a plain search, the end of its run of node numbers.
    std::vector<std::uint32_t> levelEnds;
    MetCells met;
    bool inUse = false;
    Scratch() : nodes(listSize), portals(listSize), frontier(listSize), levelEnds(listSize) {}
};

thread_local Scratch pathScratch;

void buildPoints(World& w, const std::vector<Node>& nodes, const std::vector<std::uint32_t>& portals, std::int32_t end,
                 bool reached, float gx, float gy, PathResult& out) {
    out.points.clear();
    out.portals.clear();
    if (end < 0)
        return;
    const Node& e = nodes[static_cast<std::size_t>(end)];
    auto centre = [](int c) { return static_cast<float>(c) * 23 + 11.5f; };
    if (reached) {
        out.points.emplace_back(gx, gy);
    } else if ((e.flags & 4) && w.objectById(portals[static_cast<std::size_t>(end)])) {
        const std::uint32_t id = portals[static_cast<std::size_t>(end)];
        const ServerObject* p = w.objectById(id);
        out.points.emplace_back(p->x, p->y);
        out.portals.push_back(id);
    } else {
        out.points.emplace_back(centre(e.x()), centre(e.y()));
    }
    for (std::int32_t child = end, parent = e.parent; parent >= 0;
         child = parent, parent = nodes[static_cast<std::size_t>(parent)].parent) {
        const Node& c = nodes[static_cast<std::size_t>(child)];
        const Node& p = nodes[static_cast<std::size_t>(parent)];
        const std::uint32_t portalId = (p.flags & 4) ? portals[static_cast<std::size_t>(parent)] : 0;
        const ServerObject* portal = (p.flags & 4) ? w.objectById(portalId) : nullptr;
        if (portal) {
            out.points.emplace_back(portal->x, portal->y);
            const int dx = c.x() - p.x(), dy = c.y() - p.y();
            const bool near = dx * dx + dy * dy <= 4761 &&
                              w.seams->motion->traceRay(
                                  w, 1, static_cast<float>(p.x()) * 23 + 11, static_cast<float>(p.y()) * 23 + 11,
                                  static_cast<float>(c.x()) * 23 + 11, static_cast<float>(c.y()) * 23 + 11);
            if (!near && out.portals.size() < 8)
                out.portals.push_back(portalId);
            continue;
        }
        auto side = [](int pc, int cc) {
            const float base = static_cast<float>(pc) * 23;
            return cc > pc ? base + 20.7f : (cc < pc ? base + 2.3f : base + 11.5f);
        };
        out.points.emplace_back(side(p.x(), c.x()), side(p.y(), c.y()));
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

namespace {

// Lava under the middle of any of the cell's four sides.
bool floorUnsafe(const World& w, int x, int y) {
    constexpr std::int32_t lava = 6;
    const float bx = static_cast<float>(x) * 23, by = static_cast<float>(y) * 23;
    return w.floorTypeAt(bx + 11.5f, by) == lava || w.floorTypeAt(bx + 23, by + 11.5f) == lava ||
           w.floorTypeAt(bx, by + 11.5f) == lava || w.floorTypeAt(bx + 11.5f, by + 23) == lava;
}

bool floorHasLava(const World& w) {
    constexpr std::uint16_t lava = 6;
    auto has = [](const FloorTile& t) {
        if (t.kind == lava)
            return true;
        for (const FloorEdge& e : t.edges)
            if (e.first == lava)
                return true;
        return false;
    };
    for (const FloorCell& c : w.floor)
        if (has(c.top) || has(c.bottom))
            return true;
    return false;
}

} // namespace

void warmNavFloors(World& w) {
    if (!w.navGrid)
        w.navGrid = std::make_shared<NavGrid>();
    auto& safety = w.navGrid->floorSafety;
    safety.assign(static_cast<std::size_t>(N) * N, 1);
    // A floor without lava anywhere is safe in every cell.
    if (!floorHasLava(w))
        return;
    for (int x = 0; x < N; ++x)
        for (int y = 0; y < N; ++y)
            if (floorUnsafe(w, x, y))
                safety[static_cast<std::size_t>(x) * N + static_cast<std::size_t>(y)] = 2;
}

void buildNavGrid(World& w) {
    if (!w.navGrid)
        w.navGrid = std::make_shared<NavGrid>();
    auto& g = *w.navGrid;
    g.cells.assign(static_cast<std::size_t>(N) * N, NavCell{});
    if (g.floorSafety.size() == g.cells.size())
        for (std::size_t i = 0; i < g.cells.size(); ++i)
            g.cells[i].floor = g.floorSafety[i];
    g.searchId = 0;
    g.obstacleGeneration = 0;
    g.doorsKnown = false;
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
    g.waypointCells = 0;
    for (const auto& wp : w.waypoints) {
        const int cx = cellOf(wp.x), cy = cellOf(wp.y);
        if ((wp.roamClasses & 0x80) && inGrid(cx, cy) && wp.x >= 0 && wp.y >= 0) {
            NavCell& c = cellAt(w, cx, cy);
            g.waypointCells += (c.flags & nav_flag::Waypoint) ? 0 : 1;
            c.flags |= nav_flag::Waypoint;
        }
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
    // The same direction table as the wall test, so that a search plans
    // round exactly the shut doors a walk or a shot would meet.
    const qor::DirectionStep o = circleOffset32(door.doorCurrentSwing);
    if (o.x == 0 || o.y == 0)
        return -1;
    return (o.x > 0) == (o.y > 0) ? 1 : 0;
}

int navWallCode(World& w, const ServerObject& mover, std::minstd_rand& rng, int x, int y) {
    if (!inGrid(x, y))
        return -1;
    const WallCell* c = w.wallCell(x, y);
    return c ? navWallCodeOf(w, mover, rng, *c) : -1;
}

void stepOffWall(World& w, const ServerObject& mover, std::minstd_rand& rng, int& x, int& y) {
    if (navWallCode(w, mover, rng, x, y) == -1)
        return;
    const float ox = mover.x - (static_cast<float>(x) * 23 + 11.5f);
    const float oy = mover.y - (static_cast<float>(y) * 23 + 11.5f);
    if (std::fabs(ox) > std::fabs(oy))
        x += ox > 0 ? 1 : -1;
    else
        y += oy > 0 ? 1 : -1;
}

int navWallCodeOf(World& w, const ServerObject& mover, std::minstd_rand& rng, const WallCell& cell) {
    const WallCell* c = &cell;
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
    return doorlessWallCode(mover, *c);
}

bool navWallMayDraw(World& w) {
    auto& g = *w.navGrid;
    if (!g.doorsKnown) {
        g.doorIds.clear();
        for (const auto& [cell, record] : w.wallRecords)
            if (record.doorId)
                g.doorIds.push_back(record.doorId);
        g.doorsKnown = true;
    }
    // navWallCodeOf draws for a shut door with an owner whose swing stands
    // across the cell, and for nothing else.
    for (std::uint32_t id : g.doorIds) {
        const ServerObject* d = w.objectById(id);
        if (d && d->ownerId != 0 && doorShut(*d) && doorWallCode(*d) != -1)
            return true;
    }
    return false;
}

bool navFloorSafe(World& w, const ServerObject& mover, int x, int y) {
    if ((mover.flags & AIRBORNE) || (mover.subclasses & monster_subclass::IMMUNE_FIRE))
        return true;
    NavCell* cell = (inGrid(x, y) && w.navGrid && !w.navGrid->cells.empty()) ? &cellAt(w, x, y) : nullptr;
    if (cell && cell->floor)
        return cell->floor == 1;
    const bool unsafe = floorUnsafe(w, x, y);
    if (cell)
        cell->floor = unsafe ? 2 : 1;
    return !unsafe;
}

namespace {

// Whether a mover with the given fixed bit, flight and fire immunity may pass
// the cell: fixed obstacles always bar it, movable ones and fire only when
// marked in the current obstacle generation.
bool cellPassable(const NavCell& c, std::uint32_t generation, std::uint16_t fixed, bool airborne, bool immuneFire) {
    if (c.flags & fixed)
        return false;
    if (c.obstacleStamp != generation)
        return true;
    if (airborne)
        return !(c.flags & nav_flag::MovableFlier);
    if (c.flags & nav_flag::MovableWalker)
        return false;
    return immuneFire || !(c.flags & nav_flag::Fire);
}

// Whether a segment crosses an edge of a box object's diamond: the segment
// is clipped against the box in the box's own turned frame, and it crosses
// an edge when it meets the box without lying wholly inside it.
bool segmentCrossesBoxEdge(const ServerObject& o, float x1, float y1, float x2, float y2) {
    constexpr float rootHalf = 0.70710678f;
    const float u1 = (x1 - o.x + y1 - o.y) * rootHalf, v1 = (y1 - o.y - (x1 - o.x)) * rootHalf;
    const float u2 = (x2 - o.x + y2 - o.y) * rootHalf, v2 = (y2 - o.y - (x2 - o.x)) * rootHalf;
    const float hw = o.shapeWidth * 0.5f, hh = o.shapeHeight * 0.5f;
    if (std::fabs(u1) < hw && std::fabs(v1) < hh && std::fabs(u2) < hw && std::fabs(v2) < hh)
        return false;
    const float du = u2 - u1, dv = v2 - v1;
    const float p[4] = {-du, du, -dv, dv};
    const float q[4] = {u1 + hw, hw - u1, v1 + hh, hh - v1};
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

bool navCellPassable(World& w, const ServerObject& mover, int x, int y) {
    if (!inGrid(x, y))
        return true;
    return cellPassable(cellAt(w, x, y), w.navGrid->obstacleGeneration, fixedBit(mover), (mover.flags & AIRBORNE) != 0,
                        (mover.subclasses & monster_subclass::IMMUNE_FIRE) != 0);
}

bool segmentClear(World& w, const ServerObject& mover, float x1, float y1, float x2, float y2) {
    GridBox box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    box.minX -= 1;
    box.minY -= 1;
    box.maxX += 1;
    box.maxY += 1;
    bool clear = true;
    ServerObject& self = const_cast<ServerObject&>(mover);
    // Only creatures, players and fixed or movable obstacles can block, so
    // the query passes the rest (items, missiles) without reading them. Of
    // those, the test of the distance to the segment, which reads only the
    // object, comes before the hostility test: both only answer, so the
    // first object that blocks is the same one.
    w.objectGrid.query(box, ObjectGrid::CellList::Box, MONSTER | PLAYER | IMMOBILE | OBSTACLE, [&](ServerObject& o) {
        if (&o == &mover || (o.flags & (ALLOW_OVERLAP | NO_COLLIDE)) || (o.classes & PICKUP))
            return true;
        if (o.shapeKind == 3) {
            if (!segmentCrossesBoxEdge(o, x1, y1, x2, y2))
                return true;
        } else {
            const float dx = x2 - x1, dy = y2 - y1;
            const float len2 = dx * dx + dy * dy;
            float t = len2 > 0 ? ((o.x - x1) * dx + (o.y - y1) * dy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float nx = x1 + t * dx - o.x, ny = y1 + t * dy - o.y;
            const float r = o.shapeKind == 2 ? o.shapeRadius : 0;
            if (!(nx * nx + ny * ny <= r * r))
                return true;
        }
        const bool blocks = (o.classes & (MONSTER | PLAYER)) ? !w.isEnemy(self, o) : true;
        if (blocks) {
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

namespace {

// The search. A plain one (towards the goal, without a cell test: the
// creatures' walks) is made without the branches of retreats and tests.
template <bool plain>
void search(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, bool awayFromGoal,
            float gx, float gy, const CellPredicate& predicate, int maxLevels, PathResult& result) {
    const bool away = !plain && awayFromGoal;
    const bool tested = !plain && predicate;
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
    const bool stampCells = !plain || own.has_value();

    // Nothing a search calls adds or removes cells, so their storage stays.
    NavCell* const cells = g.cells.data();
    auto cell = [cells](int x, int y) -> NavCell& {
        return cells[static_cast<std::size_t>(x) * N + static_cast<std::size_t>(y)];
    };
    const bool airborne = (mover.flags & AIRBORNE) != 0;
    const bool immuneFire = (mover.subclasses & monster_subclass::IMMUNE_FIRE) != 0;
    const std::uint16_t fixed = fixedBit(mover);
    // navCellPassable, navFloorSafe and navWallCode over the kept cells,
    // in the same order and with the same draws.
    // Nothing a plain search calls refreshes the obstacles, so it reads
    // their generation once; a cell test might.
    const std::uint32_t generation = g.obstacleGeneration;
    auto passableCell = [&g, generation, fixed, airborne, immuneFire](const NavCell& c) {
        return cellPassable(c, plain ? generation : g.obstacleGeneration, fixed, airborne, immuneFire);
    };
    // For the cell (x, y) at hand as c.
    const bool anyFloor = airborne || immuneFire;
    auto floorSafe = [&w, &mover, anyFloor](int x, int y, const NavCell& c) {
        return navFloorSafeAt(w, mover, anyFloor, x, y, c);
    };
    int sx = cellOf(mover.x), sy = cellOf(mover.y);
    stepOffWall(w, mover, rng, sx, sy);
    sx = std::clamp(sx, 0, N - 1);
    sy = std::clamp(sy, 0, N - 1);
    // From here on the generator is drawn from through the draws alone.
    DirectionDraws draws(rng);
    // navWallCode for a target in the grid; only a door's test may draw.
    const WallRecords& walls = w.wallRecords;
    auto wallCode = [&](std::size_t i) {
        if (!walls.gridHas(i))
            return -1;
        const WallCell& c = *walls.gridRecord(i);
        if (!c.doorId)
            return doorlessWallCode(mover, c);
        const int code = navWallCodeOf(w, mover, draws.settled(), c);
        draws.resume();
        return code;
    };
    // The cell test, with the generator up to date: a test may draw.
    auto accepts = [&](int x, int y) {
        draws.settled();
        const bool ok = predicate(x, y);
        draws.resume();
        return ok;
    };

    bool escapingImpassable = !navCellPassable(w, mover, sx, sy);
    bool escapingRefused = tested && !accepts(sx, sy);
    const int goalX = cellOf(gx), goalY = cellOf(gy);
    const bool goalInGrid = gx >= 0 && gy >= 0;
    // The goal's cell for a step onto it, and for a node on it (a goal
    // short of the grid's low edges is in the first but not the second);
    // -1 when the goal's cell is off the grid.
    const std::int32_t stepGoal = goalX >= 0 && goalY >= 0 && goalX < N && goalY < N ? goalX * N + goalY : -1;
    const std::int32_t nodeGoal = goalInGrid ? stepGoal : -1;
    // The node nearest the goal (farthest from it for a retreat) of those
    // taken so far, the first taken of equals. A plain search finds it only
    // when it ends short of the goal, by taking the same nodes again in the
    // same order; the others keep it as they go.
    double best = away ? 0 : 999999;
    std::int32_t bestNode = -1;
    auto distance = [goalX, goalY](const Node& n) {
        const int nx = n.x(), ny = n.y();
        return (double(nx) - goalX) * (double(nx) - goalX) + (double(ny) - goalY) * (double(ny) - goalY);
    };

    // The storage and counts are held here, where no store to the marks can
    // be taken to change them.
    Node* const nodes = s.nodes.data();
    std::int32_t* const frontier = s.frontier.data();
    std::size_t nodeCount = 0;
    // The level being taken, and whether a portal has been taken: a node of
    // level k lies within k rows of the first unless a portal led to it, so
    // those rows hold the marks.
    int level = 0;
    bool portalTaken = false;
    const bool readBits = !tested;
    auto finish = [&](std::int32_t end, bool reached, std::int32_t status) {
        draws.settled();
        if (readBits)
            s.met.noteRows(portalTaken ? 0 : std::max(0, sx - level),
                           portalTaken ? N - 1 : std::min(N - 1, sx + level));
        buildPoints(w, s.nodes, s.portals, end, reached, gx, gy, result);
        result.status = status;
        s.inUse = false;
        if (plain)
            g.planNodes += static_cast<std::uint32_t>(nodeCount);
    };
    auto add = [&](std::int32_t cellIndex, std::int32_t parent) { nodes[nodeCount++] = Node::of(cellIndex, parent); };
    add(sx * N + sy, -1);
    cell(sx, sy).searchStamp = search;
    // A search with a cell test reads the marks of the cells themselves: a
    // test might search and so mark cells for a search of its own.
    if (readBits) {
        s.met.clear();
        s.met.bits().mark(MetCells::bit(sx, sy));
    }
    const MetCells::Bits marks = s.met.bits();
    static constexpr CodeSet codesA1 = codeSet({1, 6, 9, 10}), codesA2 = codeSet({1, 4, 7, 8});
    static constexpr CodeSet codesB1 = codeSet({0, 5, 8, 9}), codesB2 = codeSet({0, 3, 7, 10});
    // The steps, each with its distance between cells in the kept storage
    // (the cells and the wall grid alike) and between the cells' marks. A
    // diagonal step has side cells, at the same kind of distance: a step
    // towards +y tries the one along y first, any other step the one along
    // x, and steps across the x = y diagonal take the B codes. A node that
    // has drawn r tries step (r + k) & 7 at place k: stepsFrom[r][k].
    struct Step {
        std::int32_t offset;
        std::int32_t bits;
        std::int32_t firstSide, secondSide; // 0 for a straight step
        CodeSet firstCodes, secondCodes;
    };
    static constexpr int dirs[8][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    static constexpr auto stepsFrom = [] {
        std::array<Step, 8> t{};
        for (std::size_t d = 0; d < 8; ++d) {
            const int dx = dirs[d][0], dy = dirs[d][1];
            Step& step = t[d];
            step = {dx * N + dy, MetCells::stepBits(dx, dy), 0, 0, 0, 0};
            if (dx != 0 && dy != 0) {
                const bool yFirst = dy == 1, across = dx != dy;
                step.firstSide = yFirst ? dy : dx * N;
                step.secondSide = yFirst ? dx * N : dy;
                step.firstCodes = across ? codesB1 : codesA1;
                step.secondCodes = across ? codesB2 : codesA2;
            }
        }
        std::array<std::array<Step, 8>, 8> from{};
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t k = 0; k < 8; ++k)
                from[r][k] = t[(r + k) & 7];
        return from;
    }();
    // The steps left to try from a node that has drawn r, bit k for step
    // (r + k) & 7, by the nine-cell mark pattern round it (as
    // MetCells::around gives it): every step but those onto marked cells.
    static constexpr auto untriedFrom = [] {
        std::array<std::array<std::uint8_t, 512>, 8> t{};
        for (std::size_t nine = 0; nine < 512; ++nine) {
            unsigned untried = 0xFF;
            for (std::size_t d = 0; d < 8; ++d)
                if ((nine >> ((dirs[d][0] + 1) * 3 + dirs[d][1] + 1)) & 1)
                    untried &= ~(1u << d);
            for (std::size_t r = 0; r < 8; ++r)
                t[r][nine] = static_cast<std::uint8_t>(((untried >> r) | (untried << (8 - r))) & 0xFFu);
        }
        return t;
    }();
    // The cells off the grid round (x, y), in the same pattern.
    auto offGrid = [](int x, int y) {
        return (x == 0 ? 0007u : 0u) | (x == N - 1 ? 0700u : 0u) | (y == 0 ? 0111u : 0u) | (y == N - 1 ? 0444u : 0u);
    };
    const std::uint32_t rayMask = airborne ? 5 : 1;
    // The way from the cell (x, y) to the goal, free of walls and blockers.
    auto goalInSight = [&](int x, int y) {
        const float cx = static_cast<float>(x) * 23 + 11, cy = static_cast<float>(y) * 23 + 11;
        draws.settled();
        const bool clear =
            segmentClear(w, mover, cx, cy, gx, gy) && w.seams->motion->traceRay(w, rayMask, cx, cy, gx, gy);
        draws.resume();
        return clear;
    };
    // The level being taken: nodes levelEnd - 1 down to levelEnd -
    // levelCount, or the first levelCount of the frontier list when listed.
    std::size_t levelEnd = 1, levelCount = 1;
    bool listed = false;
    // A plain search lists one level at most (the one its escape leaves
    // nodes out of), and its list stays: no later level is listed.
    int listedLevel = -1;
    std::size_t listedCount = 0;
    // The nearest of the nodes taken by a plain search: every node of the
    // levels before this one and the first `taken` of this one, by `far`
    // (the square of the distance to the goal) from `first` on.
    auto nearestBy = [&](auto far, auto first, std::size_t taken) {
        auto nearest = first;
        std::int32_t found = -1;
        auto consider = [&](std::int32_t ni) {
            const auto d = far(nodes[static_cast<std::size_t>(ni)]);
            if (d < nearest) {
                nearest = d;
                found = ni;
            }
        };
        std::size_t begin = 0;
        for (int l = 0; l <= level; ++l) {
            const std::size_t end = s.levelEnds[static_cast<std::size_t>(l)];
            const bool fromList = l == listedLevel;
            std::size_t count = fromList ? listedCount : end - begin;
            if (l == level)
                count = std::min(count, taken);
            if (fromList) {
                for (std::size_t f = 0; f < count; ++f)
                    consider(frontier[f]);
            } else {
                for (std::size_t i = end; i != end - count;)
                    consider(static_cast<std::int32_t>(--i));
            }
            begin = end;
        }
        return found;
    };
    // With the goal's cell this near the grid every such square is a whole
    // number under 2^31, which a double holds exactly, so whole numbers
    // compare alike.
    const bool goalNear = goalX >= -(1 << 14) && goalX <= (1 << 14) && goalY >= -(1 << 14) && goalY <= (1 << 14);
    auto nearestTaken = [&](std::size_t taken) {
        if (goalNear) {
            auto square = [goalX, goalY](const Node& n) {
                const unsigned at = n.cell;
                const int dx = static_cast<int>(at >> 8) - goalX, dy = static_cast<int>(at & 0xFF) - goalY;
                return dx * dx + dy * dy;
            };
            return nearestBy(square, 999999, taken);
        }
        return nearestBy(distance, 999999.0, taken);
    };
    // The node to end on short of the goal, with the nodes of this level
    // taken so far.
    auto nearestSoFar = [&](std::size_t taken) { return plain ? nearestTaken(taken) : bestNode; };
    for (;; ++level) {
        bool escapeFound = false, acceptedFound = false;
        const std::size_t nextBegin = nodeCount;
        if (plain) {
            s.levelEnds[static_cast<std::size_t>(level)] = static_cast<std::uint32_t>(levelEnd);
            if (listed) {
                listedLevel = level;
                listedCount = levelCount;
            }
        }
        for (std::size_t f = 0; f < levelCount; ++f) {
            const auto ni =
                static_cast<std::int32_t>(listed ? static_cast<std::size_t>(frontier[f]) : levelEnd - 1 - f);
            const Node node = nodes[static_cast<std::size_t>(ni)];
            const int nodeX = node.x(), nodeY = node.y();
            if (!away) {
                if (!plain) {
                    const double d = distance(node);
                    if (d < best) {
                        best = d;
                        bestNode = ni;
                    }
                }
                if (!escapingImpassable && !escapingRefused && node.cell == nodeGoal)
                    return finish(ni, true, 0);
            } else if (const double d = distance(node); d > best) {
                best = d;
                bestNode = ni;
            }
            const int r = draws.next();
            // The grid index of this cell, in the cells and the wall grid.
            const std::int32_t hereIndex = node.cell;
            NavCell* const here = cells + hereIndex;
            const std::size_t hereBit = MetCells::bitOfCell(node.cell);
            auto sideIndex = [hereIndex](std::int32_t offset) { return static_cast<std::size_t>(hereIndex + offset); };
            // The steps left to try: every step but those onto marked cells
            // (or, reading the cells' own marks, those off the grid).
            const Step* const stepsHere = stepsFrom[static_cast<std::size_t>(r)].data();
            const unsigned untried =
                untriedFrom[static_cast<std::size_t>(r)][readBits ? marks.around(hereBit) : offGrid(nodeX, nodeY)];
            for (unsigned left = untried; left != 0; left &= left - 1) {
                const Step* const step = stepsHere + std::countr_zero(left);
                NavCell& target = here[step->offset];
                if (!readBits && target.searchStamp == search)
                    continue;
                // Marked in the cells too: a search inside another's cell
                // test overwrites that search's marks, and the outer search
                // reads them. Nothing reads the marks of a plain search run
                // on its own (every search marks with a number of its own).
                if (stampCells)
                    target.searchStamp = search;
                const std::int32_t targetIndex = hereIndex + step->offset;
                if (readBits)
                    marks.mark(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(hereBit) + step->bits));
                bool take = false;
                if (!away && targetIndex == stepGoal && goalInSight(nodeX, nodeY)) {
                    take = true;
                } else {
                    take = true;
                    if (step->firstSide != 0) {
                        // Both side cells lie in the grid with the target;
                        // most have no wall record, and two such are clear.
                        const std::size_t firstIndex = sideIndex(step->firstSide);
                        const std::size_t secondIndex = sideIndex(step->secondSide);
                        if (walls.gridHas(firstIndex) || walls.gridHas(secondIndex)) {
                            const Corner first = cornerClear(w, mover, firstIndex, step->firstCodes, true);
                            const Corner second =
                                first.clear ? cornerClear(w, mover, secondIndex, step->secondCodes, !first.usedKey)
                                            : Corner{false, false};
                            take = first.clear && second.clear;
                        }
                        if (take && ((here[step->firstSide].flags & fixed) || (here[step->secondSide].flags & fixed)))
                            take = false;
                    }
                    if (take && (wallCode(static_cast<std::size_t>(targetIndex)) != -1 ||
                                 !floorSafe(targetIndex >> 8, targetIndex & 0xFF, target)))
                        take = false;
                    if (take) {
                        const bool open = passableCell(target);
                        if (escapingImpassable) {
                            if (open)
                                escapeFound = true;
                            else
                                take = (here->flags & fixed) || !(target.flags & fixed);
                        } else if (!open) {
                            take = false;
                        } else if (tested) {
                            if (escapingRefused) {
                                if (accepts(targetIndex >> 8, targetIndex & 0xFF))
                                    acceptedFound = true;
                            } else {
                                take = accepts(targetIndex >> 8, targetIndex & 0xFF);
                            }
                        }
                    }
                }
                if (!take)
                    continue;
                if (nodeCount >= pathNodeLimit)
                    return finish(nearestSoFar(f + 1), false, 1);
                add(targetIndex, ni);
            }
            if (here->flags & nav_flag::Portal) {
                float px = 0, py = 0;
                if (const ServerObject* portal = portalAt(w, nodeX, nodeY, here->flags, px, py)) {
                    nodes[static_cast<std::size_t>(ni)].flags |= 4;
                    s.portals[static_cast<std::size_t>(ni)] = portal->id;
                    if (nodeCount >= pathNodeLimit)
                        return finish(nearestSoFar(f + 1), false, 1);
                    const int qx = std::clamp(cellOf(px), 0, N - 1), qy = std::clamp(cellOf(py), 0, N - 1);
                    add(qx * N + qy, ni);
                    portalTaken = true;
                }
            }
        }
        // The next level: the nodes just added, from the last down, less
        // those an escape leaves out (listed then).
        levelEnd = nodeCount;
        levelCount = nodeCount - nextBegin;
        listed = false;
        auto keepOnly = [&](auto&& keep) {
            std::size_t kept = 0;
            for (std::size_t f = 0; f < levelCount; ++f) {
                const auto i = listed ? frontier[f] : static_cast<std::int32_t>(levelEnd - 1 - f);
                if (keep(nodes[static_cast<std::size_t>(i)]))
                    frontier[kept++] = i;
            }
            levelCount = kept;
            listed = true;
        };
        if (escapingImpassable && escapeFound) {
            keepOnly([&](const Node& n) { return passableCell(cells[n.cell]); });
            escapingImpassable = false;
        }
        if (escapingRefused && acceptedFound) {
            keepOnly([&](const Node& n) { return accepts(n.x(), n.y()); });
            escapingRefused = false;
        }
        if (levelCount == 0 || (maxLevels > 0 && level + 1 >= maxLevels))
            return finish(nearestSoFar(std::numeric_limits<std::size_t>::max()), false, 2);
    }
}

} // namespace

bool takeWalkPlan(World& w, std::uint32_t frame, std::uint32_t sinceLastPlan) {
    if (!w.navGrid || w.navGrid->cells.empty())
        buildNavGrid(w);
    NavGrid& g = *w.navGrid;
    if (g.planFrame != frame) {
        g.planWait =
            g.plansRanOut ? std::min(g.planWait + 2, walkPlanWaitMost) : std::max(g.planWait - 1, walkPlanWaitLeast);
        g.planFrame = frame;
        g.plansThisFrame = 0;
        g.planNodes = 0;
        g.plansRanOut = false;
    }
    if (sinceLastPlan < g.planWait)
        return false;
    if (g.plansThisFrame >= walkPlansPerFrame || g.planNodes >= walkPlanNodesPerFrame) {
        g.plansRanOut = true;
        return false;
    }
    ++g.plansThisFrame;
    return true;
}

void findPath(World& w, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, bool away, float gx,
              float gy, const CellPredicate& predicate, int maxLevels, PathResult& result) {
    if (!away && !predicate)
        search<true>(w, mover, rng, frame, away, gx, gy, predicate, maxLevels, result);
    else
        search<false>(w, mover, rng, frame, away, gx, gy, predicate, maxLevels, result);
}

namespace {
void cut(PathResult& r) {
    // A path cut short has lost its goal point: it is never complete. One
    // that never reached the goal keeps saying so: its walker gives up at
    // the end of it rather than plan again.
    if (r.points.size() > pathPointLimit) {
        r.points.resize(pathPointLimit);
        if (r.status == 0)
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
