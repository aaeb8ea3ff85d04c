// Owners, the hand-over of a deleted owner's objects, a player's control of
// creatures, summons and creature orders.

#include "server/world/creature_control.h"

#include "server/world/monster_data.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/tables/monster_db.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

void clearStack(Fight& fight, ServerObject& c) {
    while (c.monsterData->top > 0)
        aiPopAction(fight, c);
    if (c.monsterData->stack[0].kind != ai::ACTION_IDLE)
        aiClearActions(fight, c);
}

bool canShoot(const ServerObject& c) {
    if (c.subclasses & monster_subclass::NPC)
        return (c.monsterData->weaponClasses & 0x047F00FEu) != 0;
    return c.monsterData->monsterRecord && !c.monsterData->monsterRecord->missileName.empty();
}

void applyOrder(Fight& fight, ServerObject& p, ServerObject& c, int order) {
    World& w = fight.world;
    if (!(c.classes & MONSTER) || !c.monsterData)
        return;
    MonsterData& m = *c.monsterData;
    const bool zombieBanish = isZombie(c) && order == creature_order::Banish && m.monsterRecord;
    if (!zombieBanish && ((c.flags & DEAD) || !m.monsterRecord || order > 5 || order < 0))
        return;
    using namespace monster_status;
    switch (order) {
        case creature_order::Banish:
            if (c.ownerId != p.id)
                return;
            // A copy: each deletion takes the glyph out of the inventory.
            for (std::uint32_t id : std::vector<std::uint32_t>(c.inventory))
                if (ServerObject* g = w.objectById(id); g && atomName(g->typeAtom) == "Glyph")
                    w.deleteObject(*g);
            w.seams->sound->pointEffect(w, 0x81, c); // the banish sparks
            w.deleteObject(c);
            return;
        case creature_order::Watch:
            if (p.playerData)
                w.seams->team->startWatching(fight, p, c);
            return;
        case creature_order::Idle:
            tellOwner(fight, p, c, "MonUtil.c:idle");
            m.status &= ~HOLD_YOUR_GROUND;
            m.aggression = 0.5f;
            clearStack(fight, c);
            aiPushAction(fight, c, ai::ACTION_IDLE);
            return;
        default:
            break;
    }
    if (c.speed < 0.01f)
        return;
    clearStack(fight, c);
    if (order == creature_order::Guard) {
        tellOwner(fight, p, c, "MonUtil.c:guarding");
        m.aggression = 0.5f;
        if (canShoot(c))
            m.status |= HOLD_YOUR_GROUND;
        m.sightRange = 250.0f;
        if (AiStackEntry* e = aiPushAction(fight, c, ai::ACTION_GUARD)) {
            e->setPointA(c.x, c.y);
            e->setWordB(c.facing);
        }
    } else if (order == creature_order::Escort) {
        tellOwner(fight, p, c, "MonUtil.c:escorting");
        m.status &= ~HOLD_YOUR_GROUND;
        m.aggression = 0.83f;
        if (AiStackEntry* e = aiPushAction(fight, c, ai::ACTION_ESCORT)) {
            e->setPointA(p.x, p.y);
            e->setWordB(p.id);
        }
    } else {
        tellOwner(fight, p, c, "MonUtil.c:Hunting");
        m.status &= ~HOLD_YOUR_GROUND;
        m.aggression = 0.83f;
        aiPushAction(fight, c, ai::ACTION_HUNT);
    }
}

} // namespace

void World::clearOwner(ServerObject& object) {
    if (object.ownerId == 0)
        return;
    if (ServerObject* owner = objectById(object.ownerId); owner && (owner->classes & PLAYER) && ownedBy(*owner, object))
        loseCreature(object);
    object.ownerId = 0;
    objectGrid.refreshPlainMark(object);
    if (object.monsterData)
        object.monsterData->enemy = 0;
    if (object.classes & (MONSTER | PLAYER))
        refreshFriendBits(object);
}

void World::changeOwner(ServerObject* owner, ServerObject& object) {
    clearOwner(object);
    for (int steps = 0; owner && owner->deleted && steps < 4096; ++steps)
        owner = owner->ownerId ? objectById(owner->ownerId) : nullptr;
    if (owner && !owner->deleted) {
        object.ownerId = owner->id;
        object.ownerSeq = ++ownerSeqCounter;
        objectGrid.refreshPlainMark(object);
    }
    if (object.monsterData)
        object.monsterData->enemy = 0;
    if (object.classes & (MONSTER | PLAYER))
        refreshFriendBits(object);
}

void World::handOnOwnedObjects(ServerObject& object) {
    std::vector<ServerObject*> owned;
    for (auto& [id, o] : objects)
        if (o.ownerId == object.id && id != object.id)
            owned.push_back(&o);
    std::sort(owned.begin(), owned.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->ownerSeq != b->ownerSeq ? a->ownerSeq > b->ownerSeq : a->id > b->id;
    });
    ServerObject* heir = object.ownerId ? objectById(object.ownerId) : nullptr;
    for (ServerObject* o : owned)
        changeOwner(heir, *o);
}

void World::loseCreature(ServerObject& creature) {
    ServerObject* owner = objectById(creature.ownerId);
    if (!owner || !owner->playerData)
        return;
    creature.subclasses &= ~monster_subclass::MONITOR;
    std::vector<std::uint8_t> msg{0x6D};
    qor::appendU16(msg, creature.id | ((flags & world_flag::InHostWork) ? 0x8000u : 0u));
    queueMessage(std::move(msg), 1, owner->id);
    ++creatureReports;
    unmonitor(*owner, creature, 0x1);
}

void World::releaseCreature(ServerObject& player, ServerObject& creature) {
    if (!player.playerData)
        return;
    creature.subclasses &= ~monster_subclass::MONITOR;
    std::vector<std::uint8_t> msg{0xDC};
    qor::appendU16(msg, creature.networkNumber());
    queueMessage(std::move(msg), 1, player.id);
    unmonitor(player, creature, 0x1);
    clearOwner(creature);
}

void World::reportMonitoredCreature(ServerObject& player, ServerObject& creature) {
    std::vector<std::uint8_t> msg{0xDB};
    qor::appendU16(msg, creature.networkNumber());
    qor::appendU16(msg, creature.typeId);
    queueMessage(std::move(msg), 1, player.id);
    if (creature.maxHealth != 0) {
        std::vector<std::uint8_t> health{0xDD};
        qor::appendU16(health, creature.networkNumber());
        qor::appendU16(health, creature.health);
        qor::appendU16(health, creature.maxHealth);
        queueMessage(std::move(health), 1, player.id);
    }
}

void World::takeCreature(ServerObject& player, ServerObject& creature) {
    if (!player.playerData)
        return;
    creature.subclasses |= monster_subclass::MONITOR;
    reportMonitoredCreature(player, creature);
    monitor(player, creature, 0x1);
    changeOwner(&player, creature);
}

bool controlsCreature(const ServerObject& player, const ServerObject& creature) {
    if (!player.playerData || !(creature.subclasses & monster_subclass::MONITOR) || creature.ownerId != player.id)
        return false;
    const auto& list = player.playerData->monitored;
    return std::any_of(list.begin(), list.end(), [&](const MonitoredObject& m) { return m.id == creature.id; });
}

void tellOwner(Fight& fight, ServerObject& p, ServerObject& c, std::string_view key) {
    World& w = fight.world;
    if (p.classes & PLAYER) {
        std::u16string text(key.begin(), key.end());
        auto msg = packText16(text, 8);
        const std::uint16_t sender = c.networkNumber();
        msg[1] = static_cast<std::uint8_t>(sender & 0xFF);
        msg[2] = static_cast<std::uint8_t>(sender >> 8);
        const auto x = static_cast<std::uint32_t>(qor::floatToInt32(c.x));
        const auto y = static_cast<std::uint32_t>(qor::floatToInt32(c.y));
        msg[4] = static_cast<std::uint8_t>(x & 0xFF);
        msg[5] = static_cast<std::uint8_t>((x >> 8) & 0xFF);
        msg[6] = static_cast<std::uint8_t>(y & 0xFF);
        msg[7] = static_cast<std::uint8_t>((y >> 8) & 0xFF);
        w.queueMessage(std::move(msg), 1, p.id);
    }
    w.seams->sound->playCreatureSound(w, c, 17);
}

void orderCreatures(Fight& fight, ServerObject& player, ServerObject* creature, int order) {
    if (creature) {
        applyOrder(fight, player, *creature, order);
        return;
    }
    World& w = fight.world;
    if (player.playerData && order >= creature_order::Guard && order <= creature_order::Hunt) {
        player.playerData->creatureCommand = static_cast<std::uint8_t>(order);
        w.queueMessage({0xED, static_cast<std::uint8_t>(order)}, 1, player.id);
    }
    std::vector<ServerObject*> summoned;
    for (auto& [id, o] : w.objects)
        if (o.ownerId == player.id && (o.classes & MONSTER) && o.monsterData &&
            (o.monsterData->status & monster_status::SUMMONED))
            summoned.push_back(&o);
    std::sort(summoned.begin(), summoned.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->ownerSeq != b->ownerSeq ? a->ownerSeq > b->ownerSeq : a->id > b->id;
    });
    for (ServerObject* c : summoned)
        if (!(c->flags & DESTROYED))
            applyOrder(fight, player, *c, order);
}

void clientCreatureOrder(Fight& fight, ServerObject& player, std::uint16_t networkNumber, int order) {
    if (networkNumber == 0) {
        orderCreatures(fight, player, nullptr, order);
        return;
    }
    ServerObject* creature = fight.world.objectByRef(networkNumber);
    if (!creature || !controlsCreature(player, *creature))
        return;
    orderCreatures(fight, player, creature, order);
}

ServerObject* summonCreature(Fight& fight, std::string_view typeName, ServerObject* owner, int facing, float x,
                             float y) {
    if (!fight.things)
        return nullptr;
    World& w = fight.world;
    ServerObject* c = w.spawnObject(*fight.things, typeName, fight.frame, x, y);
    if (!c || !c->monsterData)
        return c;
    if (owner)
        w.changeOwner(owner, *c);
    c->facing = static_cast<std::uint16_t>(facing & 0xFF);
    c->monsterData->status |= monster_status::SUMMONED;
    if (!owner)
        return c;
    if (!owner->playerData) {
        orderCreatures(fight, *owner, c, creature_order::Escort);
        c->monsterData->initialAction = ai::ACTION_INVALID;
        return c;
    }
    orderCreatures(fight, *owner, c, owner->playerData->creatureCommand);
    c->monsterData->initialAction = ai::ACTION_INVALID;
    w.acquireCreature(*owner, *c);
    c->subclasses |= monster_subclass::MONITOR;
    w.reportSimpleObject(*owner, *c);
    if (owner->team != 0)
        w.seams->team->joinTeam(fight, owner->team, *c);
    c->subclasses |= monster_subclass::MIGRATE;
    return c;
}

} // namespace qor::server
