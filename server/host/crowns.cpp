// King of the Realm's crowns.

#include "server/host/crowns.h"

#include "server/host/held_in_front.h"
#include "server/host/respawn.h"
#include "server/host/teams.h"

#include "server/items/inventory.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include <limits>
#include <vector>

namespace qor::server {

namespace {

constexpr std::uint8_t kInform = 0xA9;

bool isPlayerUnit(const ServerObject& o) {
    return o.hasClass(object_class::PLAYER) && o.playerData;
}

bool gone(const ServerObject& o) {
    return o.hasFlag(object_flag::DEAD) || o.destroyed();
}

std::uint32_t teamIdOf(World& w, const ServerObject& o) {
    const Team* t = o.team ? findTeam(w, o.team) : nullptr;
    return t ? t->id : 0;
}

void crownMessage(World& w, std::uint8_t sub, const ServerObject& player) {
    std::vector<std::uint8_t> m{kInform, sub};
    putU32(m, player.networkNumber());
    putU32(m, teamIdOf(w, player));
    queueBroadcast(w, std::move(m));
}

bool teamGame(const World& w) {
    return (w.flags & world_flag::KingOfTheRealm) && (w.teamRules & 0x4);
}

} // namespace

bool isCrown(const ServerObject& object) {
    return object.crownData || (object.typeAtom && atomIs(object.typeAtom, "Crown"));
}

bool giveCrown(Fight& fight, ServerObject& player, ServerObject& crown) {
    World& w = fight.world;
    bool taken = false;
    if (isPlayerUnit(player) && Items::of(fight).carry(player, crown, true)) {
        taken = true;
        player.playerData->crownFrame = fight.frame;
        w.changeOwner(&player, crown);
        w.enchant(player, enchant::CROWN, 0, 5);
        w.playSoundNamed("CrownChange", player);
        crownMessage(w, 10, player);
        w.sendInterestingIdToAll(crown, false);
    }
    if (crown.crownData)
        crown.crownData->value = 0;
    return taken;
}

bool dropCrown(Fight& fight, ServerObject& king, ServerObject& crown, float x, float y) {
    World& w = fight.world;
    if (teamGame(w) && crown.team != 0 && crown.crownData) {
        ServerObject* next = nullptr;
        std::uint32_t oldest = fight.frame;
        for (ServerObject* o : w.playersHeld()) {
            if (!o->playerData || o->destroyed() || !memberOfTeam(w, *o, crown.team))
                continue;
            if (o->playerData->crownFrame < oldest) {
                oldest = o->playerData->crownFrame;
                next = o;
            }
        }
        if (next && next != &king)
            crown.crownData->value = next->id;
    }
    if (!Items::of(fight).dropOnGround(king, crown, x, y))
        return false;
    w.clearOwner(crown);
    w.endEnchantment(king, enchant::CROWN);
    crownMessage(w, 11, king);
    w.sendInterestingIdToAll(crown, true);
    return true;
}

void crownUpdate(Fight& fight, ServerObject& crown) {
    World& w = fight.world;
    if (!crown.crownData || !fight.things)
        return;
    if (const std::uint32_t next = crown.crownData->value; next != 0) {
        if (ServerObject* o = w.objectById(next); o && !gone(*o)) {
            giveCrown(fight, *o, crown);
            return;
        }
    }
    if (crown.ownerId == 0)
        return;
    ServerObject* owner = w.objectById(crown.ownerId);
    if (!owner)
        return;
    if (gone(*owner)) {
        w.clearOwner(crown);
        return;
    }
    holdInFront(w, *owner, crown);
}

void crownCollide(Fight& fight, ServerObject& crown, ServerObject* other) {
    if (other && isPlayerUnit(*other) && !gone(*other) && fight.things)
        giveCrown(fight, *other, crown);
}

void giveTeamCrown(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (!teamGame(w) || !fight.things)
        return;
    const Team* t = findTeam(w, player.team);
    if (!t || player.team == 0)
        return;
    if (ServerObject* crown = w.liveObject(t->crownId); crown && crown->holderId == 0)
        giveCrown(fight, player, *crown);
}

void dealCrowns(Fight& fight) {
    World& w = fight.world;
    if (!fight.things)
        return;
    std::vector<ServerObject*> players;
    for (ServerObject* o : w.playersHeld())
        if (isPlayerUnit(*o) && !o->destroyed())
            players.push_back(o);
    for (Team& t : w.teams) {
        if (!t.active || players.empty())
            continue;
        ServerObject* crown = w.liveObject(t.crownId);
        if (!crown || crown->holderId != 0 || teamMemberCount(w, t) == 0)
            continue;
        // Members are known to be among the players: a random draw ends.
        bool anyMember = false;
        for (ServerObject* p : players)
            anyMember = anyMember || memberOfTeam(w, *p, t.id);
        if (!anyMember)
            continue;
        std::uniform_int_distribution<std::size_t> pick(0, players.size() - 1);
        for (;;) {
            ServerObject* p = players[pick(fight.rng)];
            if (memberOfTeam(w, *p, t.id)) {
                giveCrown(fight, *p, *crown);
                break;
            }
        }
    }
}

void kingKilled(Fight& fight, ServerObject& king, ServerObject* killer) {
    World& w = fight.world;
    if (!fight.things)
        return;
    const std::vector<std::uint32_t> carried = king.inventory;
    for (std::uint32_t id : carried) {
        ServerObject* crown = w.objectById(id);
        if (!crown || !isCrown(*crown) || crown->ownerId != king.id)
            continue;
        dropCrown(fight, king, *crown, king.x, king.y);
        if (crown->crownData)
            crown->crownData->value = killer ? killer->id : 0;
    }
}

void setUpKingOfTheRealm(Fight& fight) {
    World& w = fight.world;
    const bool teamPlay = (w.teamRules & 0x4) != 0;
    std::uint32_t crowns = 0;
    for (auto& [id, o] : w.objects) {
        if (o.hasClass(object_class::FLAG)) {
            w.deleteObject(o);
            continue;
        }
        if (!isCrown(o) || o.deleted)
            continue;
        ++crowns;
        const bool keep = teamPlay ? o.team != 0 : o.team == 0;
        if (!keep) {
            w.deleteObject(o);
            removeRespawnEntry(w, o.id);
            continue;
        }
        if (teamPlay)
            if (Team* t = findTeam(w, o.team))
                t->crownId = o.id;
        w.sendInterestingIdToAll(o, true);
    }
    if (crowns != 0)
        w.flags = (w.flags & ~world_flag::ModeMask) | world_flag::KingOfTheRealm;
}

} // namespace qor::server
