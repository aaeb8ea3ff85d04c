// Who sees whom: detection (blindness, invisibility and its exceptions), the
// line of sight past doors, shadow-casting objects and walls, the side test
// through owner chains, and the two grid searches for the nearest foe and a
// spell's target.

#include "server/motion/sight.h"
#include "server/motion/motion_rules.h"

#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t blinded = 2;            // the ENCHANT_BLINDED bit
constexpr std::uint32_t doorGate = 0x4;         // GATE, a door's subclass
constexpr std::uint32_t noTarget = 0x4000;      // NO_TARGET, a creature's subclass
constexpr std::uint32_t noSpellTarget = 0x8000; // NO_SPELL_TARGET
constexpr std::uint32_t treadLightly = 4;       // the ability a bomber cannot sense
constexpr std::size_t ownerChainLength = 16;

bool enchanted(const ServerObject& o, std::uint32_t bit) {
    return (o.enchantments >> bit) & 1;
}

bool typeIs(const ServerObject& o, std::uint16_t id) {
    return atomId(o.typeAtom) == id;
}

int signOf(float v) {
    return (v > 0) - (v < 0);
}

double squaredDistance(float ax, float ay, float bx, float by) {
    const double dx = static_cast<double>(ax) - bx, dy = static_cast<double>(ay) - by;
    return dx * dx + dy * dy;
}

GridBox squareAround(float x, float y, float range) {
    return {x - range, y - range, x + range, y + range};
}

bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The wall ray of a sight line, through the world's memo (World::SightRay):
// the same ends, bit for bit, at the same count of wall changes walk the
// same cells with the same records, so the remembered answer is the walk's.
// A creature's plan asks about the same enemy several times in its turn.
bool sightRayClear(World& w, const Segment& s, const ServerObject& viewer, const ServerObject& target) {
    constexpr std::uint32_t mode = ray_mode::Doors | ray_mode::NearWindowsPass;
    World::SightRay& m = w.sightRays[((viewer.id * 0x9E3779B1u) ^ target.id) % w.sightRays.size()];
    if (m.used && m.changes == w.wallChanges && sameBits(m.x1, s.x1) && sameBits(m.y1, s.y1) && sameBits(m.x2, s.x2) &&
        sameBits(m.y2, s.y2)) {
        if (w.sightRayCheck) {
            ++w.sightRayChecked;
            if (w.traceRay(mode, nullptr, s.x1, s.y1, s.x2, s.y2) != m.clear)
                ++w.sightRayStale;
        }
        return m.clear;
    }
    const bool clear = w.traceRay(mode, nullptr, s.x1, s.y1, s.x2, s.y2);
    m = {s.x1, s.y1, s.x2, s.y2, w.wallChanges, true, clear};
    return clear;
}

// The object and its owners, nearest first, at most 16.
std::size_t ownerChain(const World& w, const ServerObject& o, std::array<const ServerObject*, 16>& out) {
    std::size_t n = 0;
    for (const ServerObject* r = &o; r && n < ownerChainLength; r = r->ownerId ? w.objectById(r->ownerId) : nullptr)
        out[n++] = r;
    return n;
}

} // namespace

bool segmentsCross(const Segment& a, const Segment& b) noexcept {
    if (!(std::max(a.x1, a.x2) >= std::min(b.x1, b.x2) && std::min(a.x1, a.x2) <= std::max(b.x1, b.x2) &&
          std::max(a.y1, a.y2) >= std::min(b.y1, b.y2) && std::min(a.y1, a.y2) <= std::max(b.y1, b.y2)))
        return false;
    if (a.y1 == a.y2 && b.y1 == b.y2)
        return true;
    const double ax = a.x2 - a.x1, ay = a.y2 - a.y1;
    const double bx = b.x2 - b.x1, by = b.y2 - b.y1;
    const double sx = b.x1 - a.x1, sy = b.y1 - a.y1;
    const auto c1 = static_cast<float>(ax * sy - sx * ay);
    const auto den = static_cast<float>(ay * bx - ax * by);
    const auto c2 = static_cast<float>(sy * bx - by * sx);
    if (c1 == 0 || den == 0 || signOf(c1) != signOf(den) || std::fabs(c1) > std::fabs(den))
        return false;
    if (c2 != 0 && signOf(c2) != signOf(den))
        return false;
    return std::fabs(c2) <= std::fabs(den);
}

bool projectOntoSegment(const Segment& s, float px, float py, float& qx, float& qy) noexcept {
    const double dx = static_cast<double>(s.x2) - s.x1, dy = static_cast<double>(s.y2) - s.y1;
    const double g = (static_cast<double>(py) - s.y1) * dy + (static_cast<double>(px) - s.x1) * dx;
    const auto length = static_cast<float>(dx * dx + dy * dy);
    qx = static_cast<float>(s.x1 + dx * g / length);
    qy = static_cast<float>(s.y1 + g * dy / length);
    return qx >= std::min(s.x1, s.x2) && qx <= std::max(s.x1, s.x2) && qy >= std::min(s.y1, s.y2) &&
           qy <= std::max(s.y1, s.y2);
}

bool World::canDetect(const ServerObject& viewer, const ServerObject& target, std::uint32_t detectFlags) {
    if (enchanted(viewer, blinded))
        return false;
    if (!(detectFlags & detect_flag::IgnoreInvisible) && enchanted(target, enchant::INVISIBLE)) {
        bool seen = false;
        if (flags & world_flag::Quest)
            seen = typeIs(viewer, atom::Dodariz) || typeIs(viewer, atom::Necromancer);
        else
            seen = enchanted(viewer, enchant::INFRAVISION);
        if (!seen && typeIs(viewer, atom::Pixie) && viewer.ownerId != 0) {
            const auto owner = objects.find(viewer.ownerId);
            seen = owner != objects.end() && enchanted(owner->second, enchant::INFRAVISION);
        }
        if (!seen)
            seen = std::fabs(target.vx) > 6 || std::fabs(target.vy) > 6;
        if (!seen)
            return false;
    }
    if ((viewer.classes & MONSTER) && (viewer.subclasses & monster_subclass::BOMBER))
        return !seams->ability->abilityActive(*this, target, treadLightly);
    return true;
}

bool World::canSee(const ServerObject& viewer, const ServerObject& target) {
    Segment sight{viewer.x, viewer.y, target.x, target.y};
    if ((target.classes & DOOR) && (target.subclasses & doorGate)) {
        const qor::DirectionStep o = circleOffset32(target.doorCurrentSwing);
        sight.x2 += static_cast<float>(o.x / 2);
        sight.y2 += static_cast<float>(o.y / 2);
    }
    // Walls first: the wall ray and the search for shadow-casting objects
    // only read the world, so a line the walls cut needs no object search.
    if (!sightRayClear(*this, sight, viewer, target))
        return false;
    if (objectGrid.queryDepth > 0)
        return true;
    const GridBox box{std::min(sight.x1, sight.x2), std::min(sight.y1, sight.y2), std::max(sight.x1, sight.x2),
                      std::max(sight.y1, sight.y2)};
    bool blocked = false;
    objectGrid.queryShadowCasters(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (!(o.flags & SHADOW) || &o == &viewer || &o == &target)
            return true;
        if (o.classes & DOOR) {
            if (!(o.subclasses & doorGate)) {
                const qor::DirectionStep d = circleOffset32(o.doorCurrentSwing);
                const float dx = static_cast<float>(d.x), dy = static_cast<float>(d.y);
                const float sx = o.x - dx / 8, sy = o.y - dy / 8;
                blocked = segmentsCross(sight, Segment{sx, sy, sx + 1.125f * dx, sy + 1.125f * dy});
            }
        } else if (o.shapeKind == 2) {
            float qx = 0, qy = 0;
            projectOntoSegment(sight, o.x, o.y, qx, qy);
            blocked = squaredDistance(qx, qy, o.x, o.y) <= o.shapeRadius * o.shapeRadius;
        } else if (o.shapeKind == 3) {
            const float a = 0.35355f * o.shapeWidth, b = 0.35355f * o.shapeHeight;
            const RayPoint p1{o.x + b - a, o.y - a - b}, p2{o.x + a + b, o.y + a - b};
            const RayPoint p3{o.x + a - b, o.y + a + b}, p4{o.x - a - b, o.y + b - a};
            blocked = segmentsCross(sight, {p1.x, p1.y, p4.x, p4.y}) ||
                      segmentsCross(sight, {p1.x, p1.y, p2.x, p2.y}) ||
                      segmentsCross(sight, {p3.x, p3.y, p2.x, p2.y}) || segmentsCross(sight, {p3.x, p3.y, p4.x, p4.y});
        }
        return !blocked;
    });
    return !blocked;
}

bool World::canPerceive(const ServerObject& viewer, const ServerObject& target, std::uint32_t detectFlags) {
    return canDetect(viewer, target, detectFlags) && canSee(viewer, target);
}

bool World::sameSide(const ServerObject& a, const ServerObject& b) const {
    std::array<const ServerObject*, 16> chainA{}, chainB{};
    const std::size_t na = ownerChain(*this, a, chainA), nb = ownerChain(*this, b, chainB);
    for (std::size_t i = 0; i < na; ++i)
        for (std::size_t j = 0; j < nb; ++j)
            if (chainA[i] == chainB[j] || (chainA[i]->team != 0 && chainA[i]->team == chainB[j]->team))
                return true;
    return false;
}

ServerObject* World::nearestFoe(const ServerObject& object, float range) {
    if (objectGrid.queryDepth > 0)
        return nullptr;
    const float limit = range * range;
    ServerObject* best = nullptr;
    double bestDistance = 0;
    objectGrid.query(squareAround(object.x, object.y, range), ObjectGrid::CellList::Box, [&](ServerObject& q) {
        const double d = squaredDistance(q.x, q.y, object.x, object.y);
        if (!(d < limit) || q.deleted || q.holderId != 0 || &q == &object || sameSide(q, object))
            return true;
        if ((q.playerData && (q.playerData->inputLock & 1)) || !(q.classes & (MONSTER | PLAYER)) || q.flags == 0 ||
            (q.flags & DEAD))
            return true;
        if (!canDetect(object, q, 0) || !canSee(object, q))
            return true;
        if (!best || d < bestDistance) {
            best = &q;
            bestDistance = d;
        }
        return true;
    });
    return best;
}

ServerObject* World::spellTarget(const RayPoint* point, ServerObject* caster, std::uint32_t targetFlags,
                                 std::int32_t mode, ServerObject* chooser, float range) {
    if (chooser && chooser->playerData && chooser->playerData->cursorTarget != 0 &&
        (targetFlags & target_flag::EnemiesOnly)) {
        ServerObject* picked = objectById(chooser->playerData->cursorTarget);
        if (picked && isEnemy(*chooser, *picked)) {
            if (mode == 1 || (mode == 0 && picked != caster))
                return picked;
        }
    }
    float cx = 0, cy = 0;
    if (point) {
        cx = point->x;
        cy = point->y;
        if (caster && !traceRay(ray_mode::Doors | ray_mode::WindowsPass, nullptr, caster->x, caster->y, cx, cy)) {
            cx = caster->x;
            cy = caster->y;
        }
    } else if (caster) {
        cx = caster->x;
        cy = caster->y;
    } else {
        return nullptr;
    }
    ServerObject* vantage = caster;
    for (std::size_t steps = 0;
         vantage && !(vantage->classes & PLAYER) && vantage->ownerId != 0 && steps < ownerChainLength; ++steps) {
        ServerObject* owner = objectById(vantage->ownerId);
        if (!owner)
            break;
        vantage = owner;
    }
    if (objectGrid.queryDepth > 0)
        return nullptr;
    const float limit = range * range;
    ServerObject* best = nullptr;
    double bestDistance = 1e8;
    objectGrid.query(squareAround(cx, cy, range), ObjectGrid::CellList::Box, [&](ServerObject& p) {
        if (p.deleted || (mode == 0 && &p == caster) || !(p.classes & (MONSTER | PLAYER | MONSTERGENERATOR)))
            return true;
        if ((p.classes & MONSTER) && (p.subclasses & (noSpellTarget | noTarget)))
            return true;
        if ((p.classes & PLAYER) && p.playerData && (p.playerData->inputLock & 1))
            return true;
        if (p.flags & (DEAD | DESTROYED))
            return true;
        if ((targetFlags & target_flag::EnemiesOnly) && !(caster && isEnemy(*caster, p)))
            return true;
        const double d = squaredDistance(p.x, p.y, cx, cy);
        if (!(d <= limit))
            return true;
        if (caster && !(canDetect(*caster, p, 0) && canSee(*caster, p)))
            return true;
        if (vantage && !(canDetect(*vantage, p, 0) && canSee(*vantage, p)))
            return true;
        if (d < bestDistance) {
            best = &p;
            bestDistance = d;
        }
        return true;
    });
    return best;
}

bool MotionRules::canSee(World& world, const ServerObject& viewer, const ServerObject& target) {
    return world.canSee(viewer, target);
}

} // namespace qor::server
