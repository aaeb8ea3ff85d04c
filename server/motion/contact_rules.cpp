// Who may touch whom, and what a touch does: spring pushes between circles
// and boxes (stiffness 40, with friction along the contact), elevators that
// carry or block, shafts that swallow, doors that swing or refuse the wrong
// team, and walls (stiffness 100) that stop the motion into them.

#include "server/motion/contact_rules.h"

#include "server/motion/wall_grid.h"
#include "server/world/directions.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

// The single-precision square root of one half, and the coarser factor some
// of the rules use (kept apart: their results differ in the last bits).
constexpr float rootHalf = 0.7071067690849304f;
constexpr float rootHalfCoarse = 0.707099974155426f;
constexpr float halfCellDiagonal = 16.263456f;
constexpr float cellDiagonal = 32.526912f;

// The offsets tried, one drawn at random, when two centres coincide.
constexpr std::array<std::array<float, 2>, 4> nudges{{{0.1f, 0}, {-0.1f, 0}, {0, 0.1f}, {0, -0.1f}}};

std::array<float, 2> drawNudge(std::minstd_rand& random) {
    return nudges[static_cast<std::size_t>(qor::uniformInt(random, 0, 3))];
}

struct Atoms {
    const HandlerAtom* pentagramCollide = handlerAtom("PentagramCollide");
    const HandlerAtom* telekinesisHand = handlerAtom("TelekinesisHand");
    const HandlerAtom* blackPowder = handlerAtom("BlackPowder");
    const HandlerAtom* trigger = handlerAtom("Trigger");
    const HandlerAtom* smallFist = handlerAtom("SmallFist");
    const HandlerAtom* largeFist = handlerAtom("LargeFist");
    const HandlerAtom* mediumFist = handlerAtom("MediumFist");
    const HandlerAtom* meteor = handlerAtom("Meteor");
    const HandlerAtom* gameBall = handlerAtom("GameBall");
};

const Atoms& atoms() {
    static const Atoms a;
    return a;
}

bool fallingFromAbove(const ServerObject& o) {
    const Atoms& a = atoms();
    return o.typeAtom == a.smallFist || o.typeAtom == a.largeFist || o.typeAtom == a.mediumFist ||
           o.typeAtom == a.meteor;
}

// The flags and classes who may touch whom asks about beyond the plain
// refusals; a pair with none of them touches when neither refuses.
constexpr std::uint32_t ruledFlags = BELOW | ALLOW_OVERLAP | AIRBORNE | FALLING | SHORT | NO_COLLIDE_OWNER;
constexpr std::uint32_t ruledClasses = DOOR | FIRE | ELEVATOR | ELEVATOR_SHAFT;

// The refusals an object's own state makes, whatever it would touch.
bool refusesContact(const ServerObject& o) {
    return !o.collides || o.deleted || (o.flags & (DESTROYED | NO_COLLIDE));
}

// None of the ruled flags and classes.
bool plainForContact(const ServerObject& o) {
    return !(o.flags & ruledFlags) && !(o.classes & ruledClasses);
}

// Players, triggers and fire touch each other only in plain sight.
constexpr std::uint32_t sightClasses = PLAYER | TRIGGER | FIRE;
constexpr std::uint32_t characterClasses = MONSTER | PLAYER;

// The common push conditions: nothing against ALLOW_OVERLAP, and characters
// are not pushed by NO_PUSH_CHARACTERS objects (unless that rule is off).
bool mayPush(const ServerObject& pushed, const ServerObject& other, bool characterRule) {
    if ((pushed.flags | other.flags) & ALLOW_OVERLAP)
        return false;
    return !(characterRule && (pushed.classes & characterClasses) && (other.flags & NO_PUSH_CHARACTERS));
}

// The correctly rounded square root of a sum of squares, which is never
// below zero (NaN stays NaN): std::sqrt's answer without its test for a
// negative argument, whose only use is to set errno.
double rootOfSquares(double squared) {
#if defined(__SSE2__)
    const __m128d v = _mm_set_sd(squared);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
    return std::sqrt(squared);
#endif
}

float length(float x, float y) {
    return static_cast<float>(rootOfSquares(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

void addForce(ServerObject& o, float fx, float fy) {
    o.forceX += fx / o.mass;
    o.forceY += fy / o.mass;
}

// Rotated coordinates: u along (1, 1), v along (-1, 1).
float rotU(float x, float y) {
    return (x + y) * rootHalf;
}
float rotV(float x, float y) {
    return (y - x) * rootHalf;
}

// An object riding something at height `level`.
void ride(ServerObject& o, float level) {
    o.flags &= ~IN_HOLE;
    o.flags |= ON_OBJECT;
    const float top = level + 4;
    if (o.z != top) {
        o.resendMask = -1;
        o.z = top;
        o.zDirty = o.reportMask(top != 0 ? o.zDirty : 0);
    }
    o.vz = 0;
}

// Which ends of a shape may meet a neighbour's wall: 0x1 cross high, 0x2 main
// low, 0x4 main high, 0x8 cross low.
constexpr std::array<std::uint8_t, 11> neighbourMasks{9, 6, 15, 11, 7, 13, 14, 3, 5, 12, 10};

// The wall-shape mode a circle sees: windows count, except for small flyers.
std::uint32_t circleWallMode(const ServerObject& o) {
    return ((o.flags & AIRBORNE) && o.shapeRadius <= 9) ? 0u : 0x40u;
}

// The contact points of a circle centred at (x, y) with the walls of one
// cell, which shows it `shape` (0 to 10), handed to `touch(px, py)` (main
// diagonal first), which says whether the point touched.
template <class Touch>
void wallPointsOfShape(World& world, const ServerObject& o, float x, float y, std::int32_t cx, std::int32_t cy,
                       int shape, Touch&& touch) {
    const std::uint32_t mode = circleWallMode(o);
    const auto s = static_cast<std::size_t>(shape);
    auto noWall = [&](std::int32_t nx, std::int32_t ny) { return world.wallShapeAt(nx, ny, mode) == -1; };
    const std::uint8_t mask = neighbourMasks[s];
    // Whether an end of a diagonal is free is asked only when the nearest
    // point falls beyond that end: a shape lookup changes nothing, so the
    // points are the same as when every end is asked.
    std::int8_t lowKnown = -1, highKnown = -1;
    auto mainLowFree = [&] {
        if (lowKnown < 0)
            lowKnown = shape == 8 || shape == 9 || ((mask & 0x2) && noWall(cx - 1, cy - 1));
        return lowKnown != 0;
    };
    auto mainHighFree = [&] {
        if (highKnown < 0)
            highKnown = shape == 7 || shape == 10 || ((mask & 0x4) && noWall(cx + 1, cy + 1));
        return highKnown != 0;
    };

    const float X = 23.0f * static_cast<float>(cx), Y = 23.0f * static_cast<float>(cy);
    const float dx = x - X, dy = y - Y;
    bool mainTouched = false;
    const WallDiagonal& main = wallShapes[s].main;
    if (main.present) {
        const float m = ((dy + dx) * rootHalfCoarse) * rootHalfCoarse;
        float at = m;
        bool found = true;
        if (m < main.from) {
            found = mainLowFree();
            at = main.from;
        } else if (m > main.to) {
            found = mainHighFree();
            at = main.to;
        }
        if (found)
            mainTouched = touch(X + at, Y + at);
    }
    const WallDiagonal& cross = wallShapes[s].cross;
    if (cross.present) {
        const float r = 23.0f - ((dy - (dx - 23.0f)) * rootHalfCoarse) * rootHalfCoarse;
        float at = r;
        bool found = true;
        if (r < cross.from) {
            found =
                shape == 7 || shape == 8 || ((mask & 0x8) && noWall(cx - 1, cy + 1)) || (main.present && mainLowFree());
            at = cross.from;
        } else if (r > cross.to) {
            found = shape == 9 || shape == 10 || ((mask & 0x1) && noWall(cx + 1, cy - 1)) ||
                    (main.present && (mainHighFree() || mainTouched));
            at = cross.to;
        }
        if (found)
            touch(X + at, Y + 23.0f - at);
    }
}

// wallPointsOfShape with the cell's shape in the circle's mode, if it has one.
template <class Touch>
void wallPointsOf(World& world, const ServerObject& o, float x, float y, std::int32_t cx, std::int32_t cy,
                  Touch&& touch) {
    const int shape = world.wallShapeAt(cx, cy, circleWallMode(o));
    if (shape >= 0 && shape <= 10)
        wallPointsOfShape(world, o, x, y, cx, cy, shape, touch);
}

// World::wallShapeAt of a grid cell whose record is `c`: only a door's cell
// needs the look-up, for its door.
[[gnu::always_inline]] inline int shapeOfRecord(const World& world, const WallCell& c, std::int32_t cx, std::int32_t cy,
                                                std::uint32_t mode) {
    if (c.doorId != 0)
        return world.wallShapeAt(cx, cy, mode);
    return shapeOfWall(c, (mode & shape_mode::Windows) != 0);
}

// Whether a circle centred at its new position may reach a diagonal of the
// cell (cx, cy). Every contact point of a cell lies on one of its two
// diagonals, so a circle farther than its radius from both lines touches
// nothing there; the margin outweighs the rounding of the points and their
// distances.
[[gnu::always_inline]] inline bool mayReachDiagonals(const ServerObject& o, std::int32_t cx, std::int32_t cy) {
    const double dx = static_cast<double>(o.newX) - 23.0 * cx, dy = static_cast<double>(o.newY) - 23.0 * cy;
    const double reach = (static_cast<double>(o.shapeRadius) + 0.05) * 1.41422;
    return !(std::fabs(dx - dy) > reach && std::fabs(dx + dy - 23.0) > reach);
}

// One diagonal of a box's wall test, in rotated coordinates: present, the
// quadrants in which it is skipped, and its start and end along itself.
struct BoxSegment {
    bool present = false;
    std::uint8_t mask = 0;
    float start = 0, end = 0;
};
constexpr float half = halfCellDiagonal;
constexpr float full = cellDiagonal;
// First: the cross diagonal (a v-segment); second: the main diagonal (a u-segment).
constexpr std::array<std::array<BoxSegment, 2>, 11> boxSegments{{
    {{{true, 0, 0, full}, {false, 0, 0, 0}}},
    {{{false, 0, 0, 0}, {true, 0, 0, full}}},
    {{{true, 0, 0, full}, {true, 0, 0, full}}},
    {{{true, 0, 0, full}, {true, 6, 0, half}}},
    {{{true, 12, 0, half}, {true, 0, 0, full}}},
    {{{true, 0, 0, full}, {true, 9, half, full}}},
    {{{true, 3, half, full}, {true, 0, 0, full}}},
    {{{true, 8, 0, half}, {true, 2, 0, half}}},
    {{{true, 4, 0, half}, {true, 1, half, full}}},
    {{{true, 2, half, full}, {true, 8, half, full}}},
    {{{true, 1, half, full}, {true, 4, 0, half}}},
}};

// wallCellsUnder, inline where the contact step asks it for each candidate.
[[gnu::always_inline]] inline WallCellRange cellsUnder(const GridBox& box) noexcept {
    // Cell numbers truncate toward zero, so the cells just left of or above
    // the grid count as cell 0. Each product is clamped before it converts:
    // a first cell to 0 up to one past the grid, a last cell to -2 (which
    // leaves the range empty) up to the grid's last. So far and infinite
    // edges convert exactly, and each end is the truncated product's cell
    // held to the grid, as cell by cell.
    static constexpr float last = static_cast<float>(wallGridSize - 1);
#if defined(__SSE2__)
    // The four edges at once; a product is NaN only for a NaN edge.
    const __m128 p = _mm_mul_ps(_mm_setr_ps(box.minX, box.minY, box.maxX, box.maxY), _mm_set1_ps(wallCellScale));
    if (_mm_movemask_ps(_mm_cmpunord_ps(p, p)) != 0)
        return {};
    const __m128 held =
        _mm_min_ps(_mm_max_ps(p, _mm_setr_ps(0, 0, -2, -2)), _mm_setr_ps(last + 1, last + 1, last, last));
    alignas(16) std::array<std::int32_t, 4> c{};
    _mm_store_si128(reinterpret_cast<__m128i*>(c.data()), _mm_cvttps_epi32(held));
    WallCellRange r;
    r.x0 = c[0];
    r.y0 = c[1];
    r.x1 = c[2];
    r.y1 = c[3];
    return r;
#else
    if (std::isnan(box.minX) || std::isnan(box.minY) || std::isnan(box.maxX) || std::isnan(box.maxY))
        return {};
    auto first = [](float c) {
        return static_cast<std::int32_t>(std::min(std::max(c * wallCellScale, 0.0f), last + 1));
    };
    auto end = [](float c) { return static_cast<std::int32_t>(std::max(std::min(c * wallCellScale, last), -2.0f)); };
    WallCellRange r;
    r.x0 = first(box.minX);
    r.y0 = first(box.minY);
    r.x1 = end(box.maxX);
    r.y1 = end(box.maxY);
    return r;
#endif
}

} // namespace

WallCellRange wallCellsUnder(const GridBox& box) noexcept {
    return cellsUnder(box);
}

bool rayClear(World& world, std::uint32_t mode, float x0, float y0, float x1, float y1) {
    return world.seams->motion->traceRay(world, mode, x0, y0, x1, y1);
}

bool boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py) {
    const float dx = px - cx, dy = py - cy;
    const float u = ((dx + dy) * rootHalfCoarse) * rootHalfCoarse;
    const float v = ((dy - dx) * rootHalfCoarse) * rootHalfCoarse;
    return std::fabs(u) < 0.35355f * box.shapeWidth && std::fabs(v) < 0.35355f * box.shapeHeight;
}

namespace {

// -x when `flip`, else x, bit for bit (NaN too), without a branch.
[[gnu::always_inline]] inline float flipSign(float x, bool flip) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) ^ (static_cast<std::uint32_t>(flip) << 31));
}

// `a` when `first`, else `b`, bit for bit, without a branch.
[[gnu::always_inline]] inline float pick(bool first, float a, float b) {
    const std::uint32_t m = 0u - static_cast<std::uint32_t>(first);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) | (std::bit_cast<std::uint32_t>(b) & ~m));
}

// circleBoxDepth, inline where the contact step meets its circle and box
// pairs. Which edge a circle lies beyond, and which way of the centre,
// follows no pattern over a crowd: those choices are picked by bits, not
// branches, and both sides' values are cheap.
[[gnu::always_inline]] inline BoxDepth boxDepth(float bx, float by, float width, float height, float cx, float cy,
                                                float radius, std::minstd_rand& random) {
    const float du = rotU(cx, cy) - rotU(bx, by);
    const float dv = rotV(cx, cy) - rotV(bx, by);
    const float hw = width * 0.5f, hh = height * 0.5f;
    const bool outU = std::fabs(du) > hw, outV = std::fabs(dv) > hh;
    // How many sides the centre is out on, as one number: 0 inside (rare),
    // 1 beyond an edge, 2 beyond a corner; each a single branch.
    const unsigned outs = static_cast<unsigned>(outU) + static_cast<unsigned>(outV);
    BoxDepth r;
    if (outs == 0) {
        float ox = cx - bx, oy = cy - by;
        if (ox == 0 && oy == 0) {
            const auto n = drawNudge(random);
            ox = n[0];
            oy = n[1];
        }
        float dist = length(ox, oy);
        if (dist == 0)
            dist = 0.1f;
        r.depth = dist;
        r.nx = ox / dist;
        r.ny = oy / dist;
        return r;
    }
    if (outs == 1) {
        // Beyond one edge: its outward normal.
        const float su = pick(outU, flipSign(1.0f, !(du > 0)), 0.0f);
        const float sv = pick(outU, 0.0f, flipSign(1.0f, !(dv > 0)));
        const float past = pick(outU, std::fabs(du) - hw, std::fabs(dv) - hh);
        r.depth = radius - past;
        r.nx = (su - sv) * rootHalf;
        r.ny = (su + sv) * rootHalf;
        return r;
    }
    // Beyond a corner.
    const float cornerU = rotU(bx, by) + flipSign(hw, !(du > 0));
    const float cornerV = rotV(bx, by) + flipSign(hh, !(dv > 0));
    const float kx = (cornerU - cornerV) * rootHalf, ky = (cornerU + cornerV) * rootHalf;
    const float ox = cx - kx, oy = cy - ky;
    float dist = length(ox, oy);
    if (dist == 0)
        dist = 0.1f;
    r.depth = radius - dist;
    if (r.depth >= 0) {
        r.nx = ox / dist;
        r.ny = oy / dist;
    }
    return r;
}

} // namespace

BoxDepth circleBoxDepth(float bx, float by, float width, float height, float cx, float cy, float radius,
                        std::minstd_rand& random) {
    return boxDepth(bx, by, width, height, cx, cy, radius, random);
}

bool World::canCollide(const ServerObject& a, const ServerObject& b) {
    // Every rule before the flyers' answers no, so their order is free:
    // the cheapest first.
    if (&a == &b || refusesContact(a) || refusesContact(b))
        return false;
    const Atoms& at = atoms();
    if ((a.collideAtom == at.pentagramCollide && b.typeAtom == at.telekinesisHand) ||
        (b.collideAtom == at.pentagramCollide && a.typeAtom == at.telekinesisHand))
        return false;
    // A pair with none of the flags and classes the rules below ask about
    // passes all of them.
    if (plainForContact(a) && plainForContact(b))
        return true;
    // Two doors touch only by the flyers' or the fire's answer below, which
    // need a creature or fire; else the doors' rules refuse them.
    if ((a.classes & b.classes & DOOR) && !((a.classes | b.classes) & (MONSTER | FIRE)))
        return false;
    if (((a.classes & DOOR) && (b.flags & (BELOW | ALLOW_OVERLAP))) ||
        ((b.classes & DOOR) && (a.flags & (BELOW | ALLOW_OVERLAP))))
        return false;
    constexpr std::uint32_t groundThings = TRANSPORTER | HOLE | ELEVATOR | ELEVATOR_SHAFT;
    if ((a.classes & MONSTER) && (a.flags & AIRBORNE) && (b.classes & groundThings))
        return seams->motion->flyerMayTouch(*this, a, b.id);
    if ((b.classes & MONSTER) && (b.flags & AIRBORNE) && (a.classes & groundThings))
        return seams->motion->flyerMayTouch(*this, b, a.id);
    if (((a.classes & FIRE) && b.typeAtom == at.blackPowder) || ((b.classes & FIRE) && a.typeAtom == at.blackPowder))
        return true;
    if ((a.flags & ALLOW_OVERLAP) && ((b.flags & ALLOW_OVERLAP) || (b.classes & DOOR)))
        return false;
    if ((a.classes & DOOR) && ((b.flags & ALLOW_OVERLAP) || (b.classes & DOOR)))
        return false;
    if (a.typeAtom != at.trigger && b.typeAtom != at.trigger) {
        constexpr std::uint32_t low = BELOW | SHORT, high = AIRBORNE | FALLING;
        if (((a.flags & low) && (b.flags & high)) || ((b.flags & low) && (a.flags & high)))
            return false;
    }
    if ((a.classes & b.classes & ELEVATOR) || (a.classes & b.classes & ELEVATOR_SHAFT))
        return false;
    if (a.flags & NO_COLLIDE_OWNER)
        return !sameSide(a, b);
    return true;
}

namespace {

// mayTouchPlain, inline in the pair walk.
[[gnu::always_inline]] inline bool touchesPlain(World& world, const ServerObject& o, const ServerObject& p,
                                                bool oFirst) {
    constexpr std::uint32_t holesAndTransporters = TRANSPORTER | HOLE;
    if ((o.classes & MONSTER) && (o.flags & AIRBORNE) && (p.classes & holesAndTransporters))
        return world.seams->motion->flyerMayTouch(world, o, p.id);
    if ((o.classes & FIRE) && p.typeAtom == atoms().blackPowder)
        return true;
    if (oFirst && (o.flags & NO_COLLIDE_OWNER))
        return !world.sameSide(o, p);
    return true;
}

} // namespace

bool mayTouchPlain(World& world, const ServerObject& o, const ServerObject& p, bool oFirst) {
    return touchesPlain(world, o, p, oFirst);
}

void ContactPass::addEvent(std::uint32_t a, std::uint32_t b, float x, float y) {
    if (keepEvents)
        world.contactLog.log(a, b, x, y);
}

namespace {

// addEvent, inline in the pair rules: they log most of a step's contacts,
// nearly all of them pairs logged already, and the call cost more than the
// search. The log keeps contacts exactly while the pass keeps events (the
// step sets both), so its own test is the only one.
[[gnu::always_inline]] inline void logPair(ContactPass& pass, std::uint32_t a, std::uint32_t b, float x, float y) {
    pass.world.contactLog.log(a, b, x, y);
}

} // namespace

// Inline in the pair rules: nearly every object they meet is awake.
[[gnu::always_inline]] inline void ContactPass::wakeIfStill(ServerObject& object) {
    if (!(object.flags & STILL))
        return;
    queueNow(object);
    object.flags &= ~STILL;
}

void ContactPass::queueNow(ServerObject& object) {
    if (!world.queueContact(object))
        return;
    joinContactStep(world, object);
}

namespace {

// directionStep16 of each direction, at hand: every neighbour a door meets
// asks its leaf's step. Filled before main (directionStep16's own table is
// made at its first use), so a look-up tests no guard.
const std::array<DirectionStep, 256> leafSteps = [] {
    std::array<DirectionStep, 256> s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = directionStep16(static_cast<std::uint8_t>(i));
    return s;
}();

// The 16-unit step of the door's leaf direction.
[[gnu::always_inline]] inline DirectionStep doorLeafStep(const ServerObject& door) {
    return leafSteps[static_cast<std::uint8_t>((door.doorAngle + 160) & 0xFF)];
}

// A door's leaf as the circle rule sees it: from the hinge (hx, hy) two
// steps (sx, sy) along its direction, within the bounds lo to hi.
struct DoorLeaf {
    float hx, hy, sx, sy, loX, hiX, loY, hiY;
};

[[gnu::always_inline]] inline DoorLeaf doorLeafOf(const ServerObject& d) {
    const DirectionStep step = doorLeafStep(d);
    DoorLeaf l{};
    l.sx = static_cast<float>(2 * step.x);
    l.sy = static_cast<float>(2 * step.y);
    l.hx = d.newX;
    l.hy = d.newY;
    l.loX = std::min(l.hx, l.hx + l.sx);
    l.hiX = std::max(l.hx, l.hx + l.sx);
    l.loY = std::min(l.hy, l.hy + l.sy);
    l.hiY = std::max(l.hy, l.hy + l.sy);
    return l;
}

// The nearest point of the leaf lies within its bounds, so a centre a
// radius or more beyond one of them is at least that far from it: the
// rounded differences and the distance keep that order. Most circles a
// door meets end here, which the neighbour walk asks before the rule.
[[gnu::always_inline]] inline bool beyondLeaf(const DoorLeaf& l, const ServerObject& o) {
    const float r = o.shapeRadius;
    return o.newX - l.hiX >= r || l.loX - o.newX >= r || o.newY - l.hiY >= r || l.loY - o.newY >= r;
}

// Two doors with neither a creature nor fire between them: who may touch
// whom answers no before any rule that could say yes (neither side is
// plain), so the walk need not ask it. Doors often stand in pairs, and
// most of what a door candidate meets beyond the plain neighbours is such.
[[gnu::always_inline]] inline bool doorsApart(const ServerObject& a, const ServerObject& b) {
    return (a.classes & b.classes & DOOR) && !((a.classes | b.classes) & (MONSTER | FIRE));
}

// The circle and box rule with the side that comes first known where the
// pair comes, so the rule asks it nowhere. Out of line: inline it would
// make the neighbour walk save its registers around the rule's work.
template <bool boxFirst>
[[gnu::noinline]] void circleBoxRule(ContactPass& pass, ServerObject& c, ServerObject& b) {
    const BoxDepth d =
        boxDepth(b.newX, b.newY, b.shapeWidth, b.shapeHeight, c.newX, c.newY, c.shapeRadius, pass.random);
    if (d.depth < 0 || std::isnan(d.depth))
        return;
    if ((c.classes & sightClasses) && (b.classes & sightClasses) && !rayClear(pass.world, 0, c.x, c.y, b.x, b.y))
        return;
    logPair(pass, c.id, b.id, d.nx, d.ny);
    const bool push = boxFirst ? mayPush(b, c, false) : mayPush(c, b, true);
    if (push) {
        const float n1 = d.nx, n2 = d.ny;
        const float t = (c.vx - b.vx) * -n2 + (c.vy - b.vy) * n1;
        const float k = 0.7f * std::min(c.mass, b.mass) * t;
        const float fx = d.depth * 40 * n1 - k * -n2;
        const float fy = d.depth * 40 * n2 - k * n1;
        if (boxFirst)
            addForce(b, -fx, -fy);
        else
            addForce(c, fx, fy);
    }
    pass.wakeIfStill(c);
    pass.wakeIfStill(b);
}

} // namespace

void ContactPass::objectContacts(ServerObject& a) {
    a.forceX = a.forceY = 0;
    if ((a.flags & (DESTROYED | NO_COLLIDE)) || a.deleted)
        return;
    ObjectGrid& grid = world.objectGrid;
    const GridBox* entryBox = grid.boxOf(a);
    const GridBox box = entryBox ? *entryBox : shapeBox(a, a.newX, a.newY);
    // A candidate with none of the ruled flags and classes, and neither
    // atom of the pentagram's refusal, meets a neighbour with none of them
    // as who may touch whom would answer, and the pair rules come down to
    // the shapes. No pair rule gives it a ruled flag. A pair of which only
    // one side is so plain (mostly a door and what meets it) is answered by
    // the few rules that can still say no.
    const Atoms& at = atoms();
    auto plainSide = [&at](const ServerObject& o) {
        return plainForContact(o) && o.collideAtom != at.pentagramCollide && o.typeAtom != at.telekinesisHand;
    };
    const bool refuses = refusesContact(a);
    const bool plain = !refuses && plainSide(a);
    // A door whose only ruled class is DOOR, against a plain side: the pair
    // rule would ask the plain side's classes in vain and come to the door.
    auto plainAndDoor = [this](ServerObject& door, ServerObject& o, bool oFirst) {
        if (o.shapeKind == 2) {
            if (!beyondLeaf(doorLeafOf(door), o))
                doorCircle(door, o, oFirst);
        } else if (o.shapeKind == 3)
            doorBox(door, o, oFirst);
    };
    // Most neighbours of a plain candidate are plain and take contacts: one
    // test of each field, the flags' refusals with the ruled flags.
    auto plainTaker = [](const ServerObject& b) {
        return !(b.flags & (ruledFlags | DESTROYED | NO_COLLIDE)) && !(b.classes & ruledClasses) && b.collides &&
               !b.deleted;
    };
    // The others: a plain one that refuses meets nothing.
    auto ruledNeighbour = [&](ServerObject& b) {
        if (!plainForContact(b) && !refusesContact(b) && touchesPlain(world, b, a, false)) {
            if ((b.classes & ruledClasses) == DOOR)
                plainAndDoor(b, a, true);
            else
                pairRule(a, b);
        }
    };
    // The pair rules move nothing in the grid: they push, wake and queue;
    // nor do they change whether the candidate is plain, or its shape. So
    // the commonest candidate, a plain circle, has a walk of its own that
    // asks neither.
    if (plain && a.shapeKind == 2) {
        grid.queryForStillCells(box, ObjectGrid::CellList::Box, [&](ServerObject& b) {
            if (&b == &a)
                return true;
            if (plainTaker(b)) {
                if (b.shapeKind == 2)
                    circleCircle(a, b, true);
                else if (b.shapeKind == 3)
                    circleBoxRule<false>(*this, a, b);
            } else {
                ruledNeighbour(b);
            }
            return true;
        });
        return;
    }
    grid.queryForStillCells(box, ObjectGrid::CellList::Box, [&](ServerObject& b) {
        if (&b == &a)
            return true;
        if (plain) {
            if (plainTaker(b))
                shapePair(a, b, true);
            else
                ruledNeighbour(b);
        } else if (!refuses && plainSide(b)) {
            if (!refusesContact(b) && touchesPlain(world, a, b, true)) {
                if ((a.classes & ruledClasses) == DOOR)
                    plainAndDoor(a, b, false);
                else
                    pairRule(a, b);
            }
        } else if (!doorsApart(a, b) && world.canCollide(a, b)) {
            pairRule(a, b);
        }
        return true;
    });
}

namespace {

// The rules of one wall cell with a record for the candidate.
[[gnu::always_inline]] inline void wallCellRules(ContactPass& pass, ServerObject& a, std::int32_t cx, std::int32_t cy,
                                                 std::size_t index) {
    const WallCell& record = *pass.world.wallRecords.gridRecord(WallRecords::gridIndex(cx, cy));
    bool touched = false;
    if (a.shapeKind == 2) {
        // A player notes every point it is handed, touched or not, and so
        // takes the whole test of every cell.
        if (!a.playerData && !mayReachDiagonals(a, cx, cy))
            return;
        const int shape = shapeOfRecord(pass.world, record, cx, cy, circleWallMode(a));
        if (shape < 0 || shape > 10)
            return;
        touched = pass.circleWall(a, cx, cy, shape);
    } else {
        touched = pass.boxWall(a, cx, cy, index);
    }
    // Only a secret wall opens at a touch.
    if (touched && record.secret)
        pass.touchSecretWall(a, cx, cy);
}

// The wall rules of each cell under the candidate that holds a wall record,
// in rows from `fromY` on, each along x. A row is read at once before its
// rules: they change no record's presence. Out of line: most candidates
// stand on open floor, and their scan of the cells then saves no registers
// for the rules' calls.
[[gnu::noinline]] void wallRulesOver(ContactPass& pass, ServerObject& a, WallCellRange cells, std::int32_t fromY,
                                     std::size_t index) {
    const WallRecords& records = pass.world.wallRecords;
    for (std::int32_t cy = fromY; cy <= cells.y1; ++cy)
        for (std::uint64_t bits = records.bitsAlongX(cy, cells.x0, cells.x1); bits != 0; bits &= bits - 1)
            wallCellRules(pass, a, cells.x0 + std::countr_zero(bits), cy, index);
}

// wallRulesOver for a box 64 cells wide or more, cell by cell.
[[gnu::noinline]] void wideWallRules(ContactPass& pass, ServerObject& a, WallCellRange cells, std::size_t index) {
    const WallRecords& records = pass.world.wallRecords;
    for (std::int32_t cy = cells.y0; cy <= cells.y1; ++cy)
        for (std::int32_t cx = cells.x0; cx <= cells.x1; ++cx)
            if (records.gridHas(WallRecords::gridIndex(cx, cy)))
                wallCellRules(pass, a, cx, cy, index);
}

} // namespace

void ContactPass::wallContacts(ServerObject& a, std::size_t index) {
    if ((a.flags & (DESTROYED | NO_COLLIDE | ALLOW_OVERLAP)) || a.deleted || (a.classes & IMMOBILE))
        return;
    if (a.shapeKind != 2 && a.shapeKind != 3)
        return;
    const GridBox* entryBox = world.objectGrid.boxOf(a);
    const GridBox box = entryBox ? *entryBox : shapeBox(a, a.newX, a.newY);
    const WallCellRange cells = cellsUnder(box);
    if (cells.empty())
        return;
    // Most cells under a box are open floor, with no wall record. (Cell by
    // cell: the rows of a box are few and short, and asking a row's bits at
    // once costs more than it saves.)
    for (std::int32_t cy = cells.y0; cy <= cells.y1; ++cy)
        for (std::int32_t cx = cells.x0; cx <= cells.x1; ++cx)
            if (world.wallRecords.gridHas(WallRecords::gridIndex(cx, cy))) {
                if (cells.x1 - cells.x0 >= 64)
                    wideWallRules(*this, a, cells, index);
                else
                    wallRulesOver(*this, a, cells, cy, index);
                return;
            }
}

void ContactPass::pairRule(ServerObject& a, ServerObject& b) {
    if (a.classes & ELEVATOR)
        return;
    if (b.classes & ELEVATOR) {
        if (!fallingFromAbove(a))
            elevatorContact(a, b);
        return;
    }
    if (a.classes & ELEVATOR_SHAFT) {
        shaftContact(a, b);
        return;
    }
    if (b.classes & ELEVATOR_SHAFT) {
        shaftContact(b, a);
        return;
    }
    if (a.classes & DOOR) {
        if (b.shapeKind == 2)
            doorCircle(a, b, false);
        else if (b.shapeKind == 3)
            doorBox(a, b, false);
        return;
    }
    if (b.classes & DOOR) {
        if (a.shapeKind == 2)
            doorCircle(b, a, true);
        else if (a.shapeKind == 3)
            doorBox(b, a, true);
        return;
    }
    shapePair(a, b);
}

// Inline in the candidate's neighbour walk, where most pairs come.
[[gnu::always_inline]] inline void ContactPass::shapePair(ServerObject& a, ServerObject& b, bool plainPair) {
    if (a.shapeKind == 2) {
        if (b.shapeKind == 2)
            circleCircle(a, b, plainPair);
        else if (b.shapeKind == 3)
            circleBoxRule<false>(*this, a, b);
    } else if (a.shapeKind == 3) {
        if (b.shapeKind == 2)
            circleBoxRule<true>(*this, b, a);
        else if (b.shapeKind == 3)
            boxBox(a, b);
    }
}

// Inline in shapePair: most pairs of a crowd are circles.
[[gnu::always_inline]] inline void ContactPass::circleCircle(ServerObject& a, ServerObject& b, bool plainPair) {
    float dx = b.newX - a.newX, dy = b.newY - a.newY;
    // The square of a float is exact in double and above zero unless the
    // float is zero, so the sum is zero exactly when both differences are
    // (and NaN when either is): the test of coinciding centres.
    // Never below zero, so at most zero is zero.
    double squared = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    if (squared <= 0) {
        const auto n = drawNudge(random);
        dx = n[0];
        dy = n[1];
        squared = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    }
    // Apart, without the root, when the squared distance reaches the
    // squared reach (exact in double): the distance rounds the root of the
    // same sum, and rounding keeps order, so it reaches the reach too.
    const float reach = a.shapeRadius + b.shapeRadius;
    if (squared >= static_cast<double>(reach) * reach)
        return;
    // Never zero: the sum is at least the larger square, whose root is the
    // larger difference (a float above zero), and rounding keeps order.
    const float dist = static_cast<float>(rootOfSquares(squared));
    const float overlap = reach - dist;
    if (!(overlap > 0))
        return;
    if ((a.classes & sightClasses) && (b.classes & sightClasses) && !rayClear(world, 0, a.x, a.y, b.x, b.y))
        return;
    logPair(*this, b.id, a.id, dx, dy);
    // A plain pair has no ALLOW_OVERLAP (no pair rule gives one), so only
    // the characters' rule of mayPush can refuse.
    const bool push =
        plainPair ? !((a.classes & characterClasses) && (b.flags & NO_PUSH_CHARACTERS)) : mayPush(a, b, true);
    if (push) {
        const float n1 = dx / dist, n2 = dy / dist;
        float fx = -(overlap * 40) * n1, fy = -(overlap * 40) * n2;
        if (!((a.classes & characterClasses) && (b.classes & characterClasses))) {
            const float t = (a.vy - b.vy) * n1 - (a.vx - b.vx) * n2;
            const float k = 0.7f * std::min(a.mass, b.mass) * t;
            fx -= k * -n2;
            fy -= k * n1;
        }
        addForce(a, fx, fy);
    }
    wakeIfStill(a);
    wakeIfStill(b);
}

void ContactPass::circleBox(ServerObject& c, ServerObject& b, bool boxFirst) {
    if (boxFirst)
        circleBoxRule<true>(*this, c, b);
    else
        circleBoxRule<false>(*this, c, b);
}

void ContactPass::boxBox(ServerObject& a, ServerObject& b) {
    const float au = rotU(a.newX, a.newY), av = rotV(a.newX, a.newY);
    const float bu = rotU(b.newX, b.newY), bv = rotV(b.newX, b.newY);
    const float aU0 = au - a.shapeWidth * 0.5f, aU1 = au + a.shapeWidth * 0.5f;
    const float aV0 = av - a.shapeHeight * 0.5f, aV1 = av + a.shapeHeight * 0.5f;
    const float bU0 = bu - b.shapeWidth * 0.5f, bU1 = bu + b.shapeWidth * 0.5f;
    const float bV0 = bv - b.shapeHeight * 0.5f, bV1 = bv + b.shapeHeight * 0.5f;
    if (!(aU1 >= bU0 && bU1 >= aU0 && aV1 >= bV0 && bV1 >= aV0))
        return;
    logPair(*this, b.id, a.id, b.newX - a.newX, b.newY - a.newY);
    if (mayPush(a, b, true)) {
        const float ou = std::min(aU1, bU1) - std::max(aU0, bU0);
        const float ov = std::min(aV1, bV1) - std::max(aV0, bV0);
        float fx = 0, fy = 0;
        if (ou < ov) {
            float k = ou * 40;
            if (bu > au)
                k = -k;
            fx = k * rootHalf;
            fy = k * rootHalf;
        } else {
            float k = ov * 40;
            if (bv > av)
                k = -k;
            fx = -k * rootHalf;
            fy = k * rootHalf;
        }
        addForce(a, fx, fy);
    }
    wakeIfStill(a);
    wakeIfStill(b);
}

void ContactPass::elevatorContact(ServerObject& o, ServerObject& e) {
    const float level = static_cast<float>(e.elevatorLevel);
    const float gap = std::fabs(o.z - level);
    if (gap <= 10) {
        if (boxCrossesSegment(e, e.newX, e.newY, o.newX, o.newY))
            ride(o, level);
        return;
    }
    if (level > o.z) {
        if (o.shapeKind == 2)
            circleBox(o, e, false);
        else if (o.shapeKind == 3)
            boxBox(o, e);
    }
}

void ContactPass::shaftContact(ServerObject& s, ServerObject& o) {
    ServerObject* elevator = world.objectById(s.partnerId);
    if (s.partnerId == 0 || !elevator || fallingFromAbove(o))
        return;
    if (o.shapeKind == 3) {
        if (o.shapeWidth > s.shapeWidth || o.shapeHeight > s.shapeHeight)
            return;
    } else if (o.shapeKind == 2) {
        const float across = o.shapeRadius * 2;
        if (across > s.shapeWidth || across > s.shapeHeight)
            return;
    } else {
        return;
    }
    if (!boxCrossesSegment(s, s.newX, s.newY, o.newX, o.newY))
        return;
    const float floorLevel = static_cast<float>(elevator->elevatorLevel - 64);
    if (std::fabs(o.z - floorLevel) <= 10)
        ride(o, floorLevel);
    if (floorLevel <= -10) {
        o.targetX = s.newX;
        o.targetY = s.newY;
        o.flags |= IN_HOLE;
        o.exitX = elevator->newX;
        o.exitY = elevator->newY;
    }
}

namespace {

// std::clamp by value: the same answer, NaN included, with no reference
// to a local that would keep it in memory.
float clampValue(float v, float lo, float hi) {
    return v < lo ? lo : (hi < v ? hi : v);
}

// The push a door gives an object at `depth`, damped by its speed into the door.
void doorPush(ServerObject& o, float nx, float ny, float depth) {
    const float into = -(o.vx * nx + o.vy * ny);
    const float k = 100 * depth + 0.25f * std::sqrt(400 * o.mass) * into;
    addForce(o, k * nx, k * ny);
}

} // namespace

void ContactPass::doorCircle(ServerObject& d, ServerObject& o, bool oFirst) {
    const DoorLeaf leaf = doorLeafOf(d);
    if (beyondLeaf(leaf, o))
        return;
    const float sx = leaf.sx, sy = leaf.sy, hx = leaf.hx, hy = leaf.hy;
    const float loX = leaf.loX, hiX = leaf.hiX, loY = leaf.loY, hiY = leaf.hiY;
    const float t = ((o.newX - hx) * sx + (o.newY - hy) * sy) / 1024.0f;
    float px = hx + t * sx, py = hy + t * sy;
    px = clampValue(px, loX, hiX);
    py = clampValue(py, loY, hiY);
    const float ox = o.newX - px, oy = o.newY - py;
    float dist = length(ox, oy);
    if (dist == 0)
        dist = 0.1f;
    if (!(o.shapeRadius > dist))
        return;
    const float nx = ox / dist, ny = oy / dist;
    logPair(*this, o.id, d.id, nx, ny);
    d.doorTouchedFrame = frame;
    const float depth = o.shapeRadius - dist;
    if (oFirst)
        doorPush(o, nx, ny, depth);
    if (o.flags & STILL) {
        if (!(o.flags & ALLOW_OVERLAP))
            queueNow(o);
        o.flags &= ~STILL;
    }
    queueNow(d);
    doorPushed(d, o, oFirst, depth);
}

void ContactPass::doorBox(ServerObject& d, ServerObject& o, bool oFirst) {
    // Everything in the box's rotated frame, where the box is axis-aligned.
    const DirectionVector dir = directionVector(static_cast<std::uint8_t>((d.doorAngle - 128) & 0xFF));
    const float p0u = rotU(d.newX, d.newY), p0v = rotV(d.newX, d.newY);
    const float p1u = p0u + 32 * dir.x, p1v = p0v + 32 * dir.y;
    const float cu = rotU(o.newX, o.newY), cv = rotV(o.newX, o.newY);
    const float hw = o.shapeWidth * 0.5f, hh = o.shapeHeight * 0.5f;
    const float u0 = cu - hw, u1 = cu + hw, v0 = cv - hh, v1 = cv + hh;
    if (std::max(p0u, p1u) < u0 || std::min(p0u, p1u) > u1 || std::max(p0v, p1v) < v0 || std::min(p0v, p1v) > v1)
        return;
    // Clip the leaf to the box (parameter range along the leaf).
    float tIn = 0, tOut = 1;
    const float du = p1u - p0u, dv = p1v - p0v;
    auto clip = [&](float p, float q) {
        // p t <= q
        if (p == 0)
            return q >= 0;
        const float t = q / p;
        if (p < 0)
            tIn = std::max(tIn, t);
        else
            tOut = std::min(tOut, t);
        return true;
    };
    if (!clip(-du, p0u - u0) || !clip(du, u1 - p0u) || !clip(-dv, p0v - v0) || !clip(dv, v1 - p0v) || tIn > tOut)
        return;
    const float tm = (tIn + tOut) * 0.5f;
    const float pu = p0u + tm * du, pv = p0v + tm * dv;
    // From the centre through the contact point to the box's edge.
    const float ru = pu - cu, rv = pv - cv;
    const float z = length(ru, rv);
    float nu = 0, nv = 0, w = 0;
    if (z > 0) {
        const float eu = std::fabs(ru) > 0 ? hw / std::fabs(ru) : INFINITY;
        const float ev = std::fabs(rv) > 0 ? hh / std::fabs(rv) : INFINITY;
        w = std::min(eu, ev) * z;
        nu = -ru / z;
        nv = -rv / z;
    } else {
        // The leaf runs through the centre: out across the leaf.
        w = std::min(hw, hh);
        nu = -dir.y;
        nv = dir.x;
    }
    const float depth = w - z;
    if (!(depth > 0))
        return;
    const float nx = (nu - nv) * rootHalf, ny = (nu + nv) * rootHalf;
    logPair(*this, o.id, d.id, nx, ny);
    d.doorTouchedFrame = frame;
    if (oFirst)
        doorPush(o, nx, ny, depth);
    if (o.flags & STILL) {
        if (!(o.flags & ALLOW_OVERLAP))
            queueNow(o);
        o.flags &= ~STILL;
    }
    queueNow(d);
    doorPushed(d, o, oFirst, depth);
}

void ContactPass::doorPushed(ServerObject& d, ServerObject& o, bool oFirst, float depth) {
    if (d.team != 0 && d.doorCurrentSwing == d.doorDirection && (o.team == 0 || o.team != d.team)) {
        if (d.timer < frame) {
            d.timer = frame + 30;
            // The key itself: the client shows its own text for it, as
            // for a locked door's notices.
            if (o.playerData) {
                constexpr std::string_view key = "objcoll.c:GateLockedMechanism";
                net::InformString inform{0, net::Tail(key.begin(), key.end())};
                inform.key.push_back(0);
                world.queueMessage(net::encodeToBytes(inform), 1, o.id);
            }
        }
        return;
    }
    if (oFirst || d.doorLock != 0 || (d.ownerId != 0 && d.ownerId != o.id))
        return;
    const DirectionStep step = doorLeafStep(d);
    const float side = (o.newY - d.newY) * static_cast<float>(step.x) - (o.newX - d.newX) * static_cast<float>(step.y);
    if (side <= 0)
        d.doorSpin += o.mass * depth;
    else
        d.doorSpin -= o.mass * depth;
    d.doorSpinPending = 1;
    world.unlinkObject(d);
}

bool ContactPass::circleWall(ServerObject& o, std::int32_t cx, std::int32_t cy, int shape) {
    bool touched = false;
    wallPointsOfShape(world, o, o.newX, o.newY, cx, cy, shape, [&](float px, float py) {
        if (o.playerData)
            world.seams->collision->noteWallContact(world, o, cx, cy);
        // Most points are out of reach, which needs no call: a squared
        // distance reaching the squared radius (exact in double) has a root,
        // and so a rounded distance, reaching the radius, where
        // circleWallPoint touches nothing.
        const float dx = o.newX - px, dy = o.newY - py;
        const double squared = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
        const double radius = o.shapeRadius;
        const bool t = squared >= radius * radius ? false : circleWallPoint(o, px, py);
        touched = touched || t;
        return t;
    });
    return touched;
}

bool ContactPass::circleWallPoint(ServerObject& o, float px, float py) {
    const float dx = o.newX - px, dy = o.newY - py;
    float dist = length(dx, dy);
    if (dist == 0)
        dist = 0.01f;
    if (!(o.shapeRadius > dist))
        return false;
    const float nx = dx / dist, ny = dy / dist;
    const float into = -(nx * o.vx + ny * o.vy);
    if (into > 0 && o.typeAtom != atoms().gameBall) {
        o.vx += into * nx;
        o.vy += into * ny;
    }
    const float k = (o.shapeRadius - dist) * 100;
    addForce(o, k * nx, k * ny);
    addEvent(o.id, wallContactId, nx, ny);
    return true;
}

bool ContactPass::boxWall(ServerObject& o, std::int32_t cx, std::int32_t cy, std::size_t index) {
    const int shape = world.wallShapeAt(cx, cy, 0x40);
    if (shape < 0 || shape > 10)
        return false;
    const float X = 23.0f * static_cast<float>(cx), Y = 23.0f * static_cast<float>(cy);
    const float cornerU = rotU(X, Y), cornerV = rotV(X, Y);
    float bu = rotU(o.newX, o.newY), bv = rotV(o.newX, o.newY);
    const float qu = bu - cornerU, qv = bv - cornerV;
    const std::uint8_t quadrant = qu > halfCellDiagonal ? (qv > 0 ? 4 : 2) : (qv > 0 ? 8 : 1);
    const float hw = o.shapeWidth * 0.5f, hh = o.shapeHeight * 0.5f;
    const auto& segments = boxSegments[static_cast<std::size_t>(shape)];
    bool touched = false;
    for (int which = 0; which < 2; ++which) {
        const BoxSegment& seg = segments[static_cast<std::size_t>(which)];
        if (!seg.present || (seg.mask & quadrant))
            continue;
        // The cross diagonal runs along v at u = corner + half a diagonal;
        // the main one along u at v = corner.
        const bool alongU = which == 1;
        const float line = alongU ? cornerV : cornerU + halfCellDiagonal;
        const float a0 = alongU ? cornerU + seg.start : cornerV - halfCellDiagonal + seg.start;
        const float a1 = alongU ? cornerU + seg.end : cornerV - halfCellDiagonal + seg.end;
        const float along = alongU ? bu : bv;
        const float halfAlong = alongU ? hw : hh;
        const float sideAlong = alongU ? o.shapeWidth : o.shapeHeight;
        const float overlap = std::min(a1, along + halfAlong) - std::max(a0, along - halfAlong);
        if (!(overlap > 0))
            continue;
        float across = alongU ? bv : bu;
        const float halfAcross = alongU ? hh : hw;
        // A centre that went through the line this sub-step goes back to
        // 2 units on the side it came from.
        const auto& from = world.contactFrom[index];
        const float before = alongU ? rotV(from[0], from[1]) : rotU(from[0], from[1]);
        if ((before < line && across >= line) || (before > line && across <= line)) {
            across = before < line ? line - 2 : line + 2;
            if (alongU)
                bv = across;
            else
                bu = across;
            o.newX = (bu - bv) * rootHalf;
            o.newY = (bu + bv) * rootHalf;
        }
        if (!(line > across - halfAcross && line < across + halfAcross))
            continue;
        const float sign = across >= line ? 1.0f : -1.0f;
        const float depth = sign > 0 ? line - (across - halfAcross) : (across + halfAcross) - line;
        // World-axis normal (out of the wall, towards the centre) and tangent.
        const float nx = alongU ? -rootHalf * sign : rootHalf * sign;
        const float ny = rootHalf * sign;
        const float tx = alongU ? rootHalf : -rootHalf;
        const float ty = rootHalf;
        const float into = -(nx * o.vx + ny * o.vy);
        if (into > 0 && o.typeAtom != atoms().gameBall) {
            o.vx += into * nx;
            o.vy += into * ny;
        }
        const float vn = nx * o.vx + ny * o.vy;
        const float vt = tx * o.vx + ty * o.vy;
        const float fn = (100 * depth - 0.5f * std::sqrt(400 * o.mass) * vn) * (overlap / sideAlong) * 0.7071f;
        const float ft = -0.7f * o.mass * vt;
        addForce(o, fn * nx + ft * tx, fn * ny + ft * ty);
        addEvent(o.id, wallContactId, nx, ny);
        touched = true;
    }
    return touched;
}

void ContactPass::touchSecretWall(ServerObject& o, std::int32_t cx, std::int32_t cy) {
    WallCell* wall = world.wallAt(cx, cy);
    if (!wall || !wall->secret || wall->state != secret_state::Shut || !(wall->secretFlags & secret_flag::OpensOnTouch))
        return;
    if (!(o.classes & characterClasses))
        return;
    wall->state = secret_state::Opening;
    world.seams->sound->playSoundAt(world, secretWallSound(world, *wall, true), 23.0f * static_cast<float>(cx) + 11.5f,
                                    23.0f * static_cast<float>(cy) + 11.5f);
}

void probeCircleWall(World& world, const ServerObject& o, float x, float y, std::int32_t cx, std::int32_t cy,
                     float& depth) {
    wallPointsOf(world, o, x, y, cx, cy, [&](float px, float py) {
        float dist = length(x - px, y - py);
        if (dist == 0)
            dist = 0.01f;
        if (!(o.shapeRadius > dist))
            return false;
        depth = std::max(depth, o.shapeRadius - dist);
        return true;
    });
}

} // namespace qor::server
