#pragma once

// Small helpers the creature action handlers share: the top entry's
// arguments, aggression bands, pushes with their arguments filled in, and
// the walking speed.

#include "server/motion/path_search.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/tables/monster_db.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qor::server::ai_support {

// The result the creatures' path plans are written into: kept warm from plan
// to plan, so a replan allocates nothing.
inline PathResult& planResult() {
    static thread_local PathResult result;
    return result;
}

// The same for the creatures' waypoint routes.
inline std::vector<std::uint32_t>& routeResult() {
    static thread_local std::vector<std::uint32_t> route;
    return route;
}

inline AiStackEntry& topEntry(MonsterData& m) {
    return m.stack[static_cast<std::size_t>(m.top)];
}

inline float floatAt(const std::array<std::uint8_t, 8>& bytes, std::size_t at) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
inline float pointAx(const AiStackEntry& e) {
    return floatAt(e.a, 0);
}
inline float pointAy(const AiStackEntry& e) {
    return floatAt(e.a, 4);
}

// Aggression bands: exactly 0.66 is neither high nor middle.
inline bool aggressionHigh(float a) {
    return a > 0.66f;
}
inline bool aggressionMiddle(float a) {
    return a > 0.33f && a < 0.66f;
}

inline float distanceSquared(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    return dx * dx + dy * dy;
}
inline float distanceSquared(const ServerObject& a, const ServerObject& b) {
    return distanceSquared(a.x, a.y, b.x, b.y);
}

inline int randomInt(Fight& fight, int lo, int hi) {
    return qor::uniformInt(fight.rng, lo, hi);
}

// Pushes an entry; the returned entry (null when refused) takes arguments.
inline AiStackEntry* push(Fight& fight, ServerObject& creature, std::int32_t kind) {
    return aiPushAction(fight, creature, kind);
}
inline void pushWord(Fight& fight, ServerObject& creature, std::int32_t kind, std::uint32_t a, std::uint32_t b = 0) {
    if (AiStackEntry* e = aiPushAction(fight, creature, kind)) {
        e->setWordA(a);
        e->setWordB(b);
    }
}
inline void pushFloat(Fight& fight, ServerObject& creature, std::int32_t kind, float a, std::uint32_t b = 0) {
    if (AiStackEntry* e = aiPushAction(fight, creature, kind)) {
        e->setWordA(std::bit_cast<std::uint32_t>(a));
        e->setWordB(b);
    }
}
inline void pushPoint(Fight& fight, ServerObject& creature, std::int32_t kind, float x, float y, std::uint32_t b = 0) {
    if (AiStackEntry* e = aiPushAction(fight, creature, kind)) {
        e->setPointA(x, y);
        e->setWordB(b);
    }
}
inline void pushPointB(Fight& fight, ServerObject& creature, std::int32_t kind, float a, float x, float y) {
    if (AiStackEntry* e = aiPushAction(fight, creature, kind)) {
        e->setWordA(std::bit_cast<std::uint32_t>(a));
        e->setPointB(x, y);
    }
}

// The current speed, times the monster table's run multiplier while the
// creature runs.
inline float walkingSpeed(const ServerObject& creature) {
    const MonsterData& m = *creature.monsterData;
    if ((m.status & monster_status::RUNNING) && m.monsterRecord)
        return creature.speed * m.monsterRecord->runMultiplier;
    return creature.speed;
}

// A goal point taken from a stack entry, which a restored state may fill with
// any bytes: false for a point that is not finite; otherwise clamped far
// outside the map so the grid searches never see a coordinate that does not
// fit a cell number.
inline bool usableGoal(float& x, float& y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    x = std::clamp(x, -1.0e6f, 1.0e6f);
    y = std::clamp(y, -1.0e6f, 1.0e6f);
    return true;
}

inline bool hasEnchantment(const ServerObject& object, std::uint32_t bit) {
    return (object.enchantments >> bit) & 1u;
}

// Writes a facing directly; clients are told when it changed.
inline void setFacing(ServerObject& creature, std::uint8_t facing) {
    if (creature.facing != facing) {
        creature.facing = facing;
        creature.resendMask = -1;
    }
}

inline bool typeIs(const ServerObject& object, const char* name) {
    return object.typeAtom && atomIs(object.typeAtom, name);
}

} // namespace qor::server::ai_support
