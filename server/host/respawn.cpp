// The item and monster respawn list.

#include "server/host/respawn.h"

#include "server/items/inventory.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

namespace {

constexpr std::uint8_t kBlueSparks = 0x81;
constexpr std::uint32_t kPlacedGrace = 150; // frames before a moved item goes home
constexpr float kHomeReach = 50;

bool takesModifiers(const ServerObject& o) {
    return o.hasClass(item_mask::Modifiable);
}

bool takesAmmo(const ServerObject& o) {
    return o.hasClass(object_class::WEAPON) && (weaponBitOf(o) & 0x82) != 0;
}

bool isCrownObject(const ServerObject& o) {
    return o.crownData || (o.typeAtom && atomIs(o.typeAtom, "Crown"));
}

void sparkle(World& w, float x, float y) {
    w.queuePointMessage(kBlueSparks, x, y);
    w.playSoundNamedAt("FireExtinguish", 0, 0, x, y);
}

void makePending(RespawnEntry& e, std::uint32_t now) {
    e.pending = 1;
    e.dueFrame = now + kRespawnDelay;
}

// An object nobody holds goes back to its place once it has lain elsewhere
// long enough.
void returnHome(Fight& f, RespawnEntry& e, ServerObject& o) {
    World& w = f.world;
    if (f.frame - o.createdFrame <= kPlacedGrace)
        return;
    const float dx = o.x - e.x, dy = o.y - e.y;
    if (std::sqrt(dx * dx + dy * dy) <= kHomeReach)
        return;
    sparkle(w, o.x, o.y);
    w.moveObject(o, nullptr, e.x, e.y);
    o.x = o.newX = o.frameStartX = o.prevX = e.x;
    o.y = o.newY = o.frameStartY = o.prevY = e.y;
    if (o.hasClass(object_class::WAND)) {
        o.charges = o.maxCharges;
        o.chargePercent = 100;
    }
    if (takesAmmo(o)) {
        o.charges = e.ammo;
        o.maxCharges = e.ammoMax;
    }
    o.health = o.maxHealth;
    o.resendMask = -1;
    sparkle(w, e.x, e.y);
}

void replace(Fight& f, RespawnEntry& e) {
    World& w = f.world;
    ServerObject* made = nullptr;
    if (f.things)
        made = w.spawnObject(*f.things, e.typeName, f.frame, e.x, e.y);
    if (made) {
        sparkle(w, e.x, e.y);
        made->facing = e.facing;
        if (takesModifiers(*made)) {
            made->modifiers = e.modifiers;
            made->markModifiersChanged();
        }
        if (takesAmmo(*made)) {
            made->charges = e.ammo;
            made->maxCharges = e.ammoMax;
        }
    }
    if (ServerObject* old = w.objectById(e.object); old && old != made && old->hasClass(object_class::MONSTER))
        w.deleteObject(*old);
    e.pending = 0;
    e.object = made ? made->id : 0;
    if (!made)
        makePending(e, f.frame);
}

} // namespace

void addRespawnEntry(World& world, const ServerObject& object) {
    if (!world.modeState.recording)
        return;
    RespawnEntry e;
    e.typeName = std::string(atomName(object.typeAtom));
    e.object = object.id;
    e.x = object.x;
    e.y = object.y;
    e.facing = object.facing;
    if (takesModifiers(object))
        e.modifiers = object.modifiers;
    if (takesAmmo(object)) {
        e.ammo = object.charges;
        e.ammoMax = object.maxCharges;
    }
    world.modeState.respawn.push_back(std::move(e));
}

void removeRespawnEntry(World& world, std::uint32_t objectId) {
    auto& list = world.modeState.respawn;
    auto it = std::find_if(list.rbegin(), list.rend(), [&](const RespawnEntry& e) { return e.object == objectId; });
    if (it != list.rend())
        list.erase(std::next(it).base());
}

void respawnFrame(Fight& fight) {
    World& w = fight.world;
    if (w.flags & (world_flag::Quest | world_flag::CoopTeams))
        return;
    w.modeState.recording = 0;
    const bool itemRespawn = (w.ruleFlags & 0x2) != 0;
    auto& list = w.modeState.respawn;
    for (std::size_t i = list.size(); i-- > 0;) {
        RespawnEntry& e = list[i];
        if (!e.pending) {
            ServerObject* o = e.object ? w.objectById(e.object) : nullptr;
            if (w.noMapRespawns && !(o && isCrownObject(*o)))
                continue;
            if (!o) {
                e.object = 0;
                makePending(e, fight.frame);
            } else if (o->hasClass(object_class::MONSTER)) {
                if (o->hasFlag(object_flag::DEAD))
                    makePending(e, fight.frame);
            } else if (o->hasClass(item_mask::Equippable)) {
                if (o->holderId == 0)
                    returnHome(fight, e, *o);
                else if (!isCrownObject(*o) && itemRespawn)
                    makePending(e, fight.frame);
            } else if (o->holderId == 0) {
                if (isCrownObject(*o))
                    returnHome(fight, e, *o);
            } else if (!isCrownObject(*o)) {
                makePending(e, fight.frame);
            }
        }
        if (e.pending && static_cast<std::int32_t>(fight.frame - e.dueFrame) >= 0)
            replace(fight, e);
    }
}

} // namespace qor::server
