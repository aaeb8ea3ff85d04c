// Creatures players summon and control: the summon table, the owner-chain
// test, the control limit and the per-player friend bits.

#include "server/world/summons.h"

#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

int sizeClassOf(std::uint32_t subclasses) {
    if (subclasses & monster_subclass::SMALL_MONSTER)
        return 1;
    if (subclasses & monster_subclass::MEDIUM_MONSTER)
        return 2;
    return 4;
}

} // namespace

std::optional<std::string_view> summonTypeName(int index) {
    if (index < 1 || index > 40)
        return std::nullopt;
    return qor::things::fieldGuideCreatures[static_cast<std::size_t>(index - 1)];
}

int summonIndexOf(std::string_view name) {
    if (name == "Bat")
        return 1;
    for (int i = 2; i <= 40; ++i)
        if (qor::things::fieldGuideCreatures[static_cast<std::size_t>(i - 1)] == name)
            return name == "Bomber" ? 0 : i;
    return 0;
}

int summonSizeClass(const qor::things::ThingDb& things, int index) {
    const auto name = summonTypeName(index);
    if (!name)
        return 4;
    const qor::things::ThingType* type = things.find(*name);
    return type ? sizeClassOf(type->subclassBits()) : 4;
}

bool World::ownedBy(const ServerObject& owner, const ServerObject& object) const {
    const bool liveCreature = (object.classes & MONSTER) && !(object.flags & DEAD);
    if (!liveCreature && !isZombie(object))
        return false;
    if (!object.monsterData || !(object.monsterData->status & monster_status::SUMMONED))
        return false;
    std::uint32_t id = object.ownerId;
    // A chain longer than the world's objects has a loop: it owns nothing.
    for (std::size_t steps = 0; id != 0 && steps <= objects.size(); ++steps) {
        auto it = objects.find(id);
        if (it == objects.end())
            return false;
        if (&it->second == &owner)
            return true;
        id = it->second.ownerId;
    }
    return false;
}

bool World::mayControlMore(const qor::things::ThingDb& things, const ServerObject& owner, int index) const {
    int sum = 0;
    for (const auto& [id, o] : objects)
        if (o.ownerId == owner.id && !(o.flags & DESTROYED) && ownedBy(owner, o))
            sum += sizeClassOf(o.subclasses);
    return sum + summonSizeClass(things, index) < 5;
}

std::vector<ServerObject*> World::summonedCreaturesOf(const ServerObject& owner) {
    std::vector<ServerObject*> list;
    for (auto& [id, o] : objects)
        if (o.ownerId == owner.id && (o.classes & MONSTER) && o.monsterData &&
            (o.monsterData->status & monster_status::SUMMONED))
            list.push_back(&o);
    std::sort(list.begin(), list.end(), [](const ServerObject* a, const ServerObject* b) {
        if (a->ownerSeq != b->ownerSeq)
            return a->ownerSeq > b->ownerSeq;
        return a->id > b->id;
    });
    return list;
}

bool World::isFriendOf(ServerObject& player, ServerObject& object) {
    if ((flags & world_flag::Quest) && atomIs(object.typeAtom, "Mimic") && object.ownerId == 0)
        return false;
    return !isEnemy(player, object);
}

void World::noteWatchers(ServerObject& object) {
    object.friendlyTo = object.friendlyDirty = 0;
    const auto players = playerObjects();
    for (ServerObject* p : *players) {
        if ((p->flags & DESTROYED) || !isFriendOf(*p, object))
            continue;
        const std::uint32_t bit = 1u << (p->playerData->slot & 31);
        object.friendlyTo |= bit;
        object.friendlyDirty |= bit;
    }
}

void World::refreshPlayerFriendBits(ServerObject& player) {
    if (!player.playerData)
        return;
    const std::uint32_t bit = 1u << (player.playerData->slot & 31);
    for (auto& [id, o] : objects) {
        o.friendlyTo &= ~bit;
        o.friendlyDirty &= ~bit;
    }
    for (auto& [id, o] : objects)
        if ((o.classes & (MONSTER | PLAYER)) && isFriendOf(player, o)) {
            o.friendlyTo |= bit;
            o.friendlyDirty |= bit;
        }
}

void World::refreshFriendBits(ServerObject& object) {
    const auto players = playerObjects();
    for (ServerObject* p : *players) {
        if ((p->flags & DESTROYED) || !p->playerData)
            continue;
        const std::uint32_t bit = 1u << (p->playerData->slot & 31);
        const bool friendNow = isFriendOf(*p, object);
        if (friendNow != ((object.friendlyTo & bit) != 0)) {
            object.friendlyTo ^= bit;
            object.friendlyDirty |= bit;
        }
    }
}

void World::resetFriends(ServerObject& player) {
    if (!player.playerData)
        return;
    queueMessage(net::encodeToBytes(net::ResetFriends{}), 1, player.id);
    refreshPlayerFriendBits(player);
    refreshFriendBits(player);
    std::vector<ServerObject*> owned;
    for (auto& [id, o] : objects)
        if ((o.classes & (MONSTER | PLAYER)) && o.ownerId == player.id)
            owned.push_back(&o);
    for (ServerObject* o : owned)
        refreshFriendBits(*o);
}

void World::acquireCreature(ServerObject& player, ServerObject& creature) {
    const auto type = static_cast<std::uint16_t>(creature.typeId | ((flags & world_flag::InHostWork) ? 0x8000u : 0u));
    queueMessage(net::encodeToBytes(net::ReportAcquireCreature{creature.networkNumber(), type}), 1, player.id);
    ++creatureReports;
    if (creature.maxHealth != 0) {
        const net::ReportTotalHealth health{creature.networkNumber(), static_cast<std::uint16_t>(creature.health),
                                            static_cast<std::uint16_t>(creature.maxHealth)};
        queueMessage(net::encodeToBytes(health), 1, player.id);
    }
    monitor(player, creature, 0x1);
}

void World::reportSimpleObject(ServerObject& player, ServerObject& object) {
    const net::SimpleObj simple{object.networkNumber(), static_cast<std::uint16_t>(object.typeId),
                                static_cast<std::uint16_t>(qor::floatToInt32(object.x)),
                                static_cast<std::uint16_t>(qor::floatToInt32(object.y))};
    queueMessage(net::encodeToBytes(simple), 1, player.id);
}

} // namespace qor::server
