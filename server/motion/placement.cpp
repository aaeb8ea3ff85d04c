// Putting an object somewhere at once: every position it keeps, its grid
// cell, the pixies that orbit it, a harpoon's hold, a creature's route and
// the player's view; the guarded teleport, the move onto another object, the
// wake a teleport leaves, a random teleport destination and the note of who
// moved a player.

#include "server/motion/wall_grid.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::uint32_t anchored = 14;         // the ENCHANT_ANCHORED bit
constexpr std::uint8_t forgetDrawables = 0xEA; // MSG_FORGET_DRAWABLES
constexpr std::uint8_t roamsByTeleport = 0x80; // a waypoint's flag for random teleports

void setAllPositions(ServerObject& o, float x, float y) {
    o.x = o.newX = o.frameStartX = o.prevX = x;
    o.y = o.newY = o.frameStartY = o.prevY = y;
}

bool inside(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

void World::placeObject(ServerObject& object, std::uint32_t now, float x, float y) {
    // A point that is no point (NaN, infinite) leaves the object where it is.
    if ((object.classes & IMMOBILE) || !inside(x, y))
        return;
    if (qor::floatToInt64(x) != qor::floatToInt64(object.x) || qor::floatToInt64(y) != qor::floatToInt64(object.y))
        object.resendMask = -1;
    setAllPositions(object, x, y);
    moveObject(object, nullptr, x, y);
    if (object.collides)
        seams->motion->queueContact(*this, object);

    // The pixies that go along, and whether a harpoon is in flight.
    std::vector<ServerObject*> pixies;
    bool harpoon = false;
    auto look = [&](ServerObject& m) {
        if (atomId(m.updateAtom) == atom::HarpoonUpdate)
            harpoon = true;
        if (m.ownerId == object.id && atomId(m.typeAtom) == atom::Pixie && !(m.flags & DEAD) && m.homingTargetId == 0)
            pixies.push_back(&m);
    };
    for (auto it = newObjectIds.rbegin(); it != newObjectIds.rend(); ++it) {
        ServerObject* m = objectById(*it);
        if (m && (m->classes & MISSILE) && m->gridEntry == 0)
            look(*m);
    }
    for (std::uint32_t e = objectGrid.missileListHead; e != 0;) {
        GridEntry& entry = objectGrid.entries[e - 1];
        e = entry.listNext;
        if (entry.object)
            look(*entry.object);
    }
    const bool creature = (object.classes & (MONSTER | PLAYER)) != 0;
    if (creature && harpoon)
        for (auto& [id, holder] : objects)
            if (holder.playerData && holder.playerData->harpoonTarget == object.id)
                seams->ability->releaseHarpoon(*this, holder, true);
    if (object.monsterData) {
        object.monsterData->localCount = 0;
        object.monsterData->routeLength = 0;
    }
    std::sort(pixies.begin(), pixies.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->ownerSeq != b->ownerSeq ? a->ownerSeq < b->ownerSeq : a->id < b->id;
    });
    pixies.erase(std::unique(pixies.begin(), pixies.end()), pixies.end());
    for (ServerObject* p : pixies) {
        setAllPositions(*p, object.x, object.y);
        moveObject(*p, nullptr, object.x, object.y);
    }
    if (creature)
        changeFrame = now + 1;
    if (object.playerData) {
        if (flags & world_flag::Arena) {
            forgetQueue.push_back(object.id);
            queueMessage({forgetDrawables, static_cast<std::uint8_t>(now), static_cast<std::uint8_t>(now >> 8),
                          static_cast<std::uint8_t>(now >> 16), static_cast<std::uint8_t>(now >> 24)},
                         1, object.id);
        }
        PlayerData& p = *object.playerData;
        if (p.watchedId == 0 && !(p.inputLock & 3)) {
            p.viewX = x;
            p.viewY = y;
        }
    }
}

bool World::teleportObject(ServerObject& object, std::uint32_t now, float x, float y) {
    if (((object.enchantments >> anchored) & 1) || (object.flags & NO_UPDATE) || !inside(x, y))
        return false;
    if ((flags & world_flag::Quest) && (object.classes & MONSTER) && (object.subclasses & monster_subclass::SHOPKEEPER))
        return false;
    if (!(flags & world_flag::Solo) && !(object.classes & (MONSTER | PLAYER)))
        return false;
    placeObject(object, now, x, y);
    return true;
}

void World::placeAtObject(ServerObject& object, const ServerObject& anchor) {
    const float x = anchor.x, y = anchor.y;
    setAllPositions(object, x, y);
    moveObject(object, nullptr, x, y);
}

void World::spawnTeleportWake(const qor::things::ThingDb& things, const ServerObject& owner, std::uint32_t now,
                              float destX, float destY) {
    ServerObject* wake = createObject(things, "TeleportWake", owner.x, owner.y);
    if (!wake)
        return;
    wake->createdFrame = now;
    wake->flags |= ACTIVE;
    wake->ownerId = owner.id;
    wake->timer = now + 30;
    wake->destX = destX;
    wake->destY = destY;
}

std::uint8_t World::randomTeleportPoint(std::minstd_rand& stream, const ServerObject* object, float& x, float& y) {
    const ServerObject* enemyFlag = nullptr;
    if ((flags & world_flag::CaptureTheFlag) && object)
        for (const auto& [id, o] : objects) {
            if (!(o.classes & FLAG) || !o.flagData || o.destroyed() || o.holderId != 0)
                continue;
            if (o.team != 0 && object->team != 0 && o.team == object->team)
                continue;
            enemyFlag = &o;
            break;
        }
    // The waypoints a teleport may land on; in a capture-the-flag game only
    // those a wall hides from the enemy flag. The draw is made over these
    // kept points, so it never points past them.
    std::vector<const Waypoint*> kept;
    for (const Waypoint& w : waypoints) {
        if (!w.enabled || !(w.roamClasses & roamsByTeleport))
            continue;
        if (enemyFlag && traceRay(ray_mode::Doors | ray_mode::NearWindowsPass, nullptr, enemyFlag->flagData->homeX,
                                  enemyFlag->flagData->homeY, w.x, w.y))
            continue;
        kept.push_back(&w);
    }
    if (kept.empty())
        return 0;
    const int n = qor::uniformInt(stream, 0, static_cast<int>(kept.size()) - 1);
    const Waypoint& chosen = *kept[static_cast<std::size_t>(n)];
    x = chosen.x;
    y = chosen.y;
    return chosen.enabled;
}

void World::recordMover(const ServerObject* mover, ServerObject* moved, std::uint32_t now) {
    if (!mover || !moved || mover == moved || !mover->playerData || !moved->playerData)
        return;
    moved->playerData->movedBy = {mover->id, now};
}

} // namespace qor::server
