// A client's departure: its connection closed by the host or gone from the
// transport, and everything its presence set up undone (notices, transfers,
// the per-slot update state of the objects, its player unit).

#include "server/host/game_host.h"
#include "server/host/quest_exits.h"

#include "server/host/observers.h"

#include "server/items/inventory.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

void GameHost::disconnectClient(std::uint8_t peer, std::uint8_t reason) {
    if (reason == 4) {
        const std::uint8_t kick = 0xC5;
        sendReliableAt(peer, std::span<const std::uint8_t>(&kick, 1), lastFrameMs);
    }
    closePeer(peer);
    removeClient(peer);
}

void GameHost::dropPendingPlayers() {
    while (!pendingDrops.empty()) {
        std::vector<std::uint8_t> drops = std::move(pendingDrops);
        pendingDrops.clear();
        for (std::uint8_t peer : drops)
            if (clients.count(peer))
                disconnectClient(peer, 4);
    }
    while (!overflowDrops.empty()) {
        std::vector<std::uint8_t> drops = std::move(overflowDrops);
        overflowDrops.clear();
        for (std::uint8_t peer : drops)
            if (clients.count(peer))
                disconnectClient(peer, 3);
    }
}

void GameHost::removeClient(std::uint8_t peer) {
    auto it = clients.find(peer);
    if (it == clients.end())
        return;
    World& w = world();
    const std::uint8_t slot = it->second.slot;
    const std::uint32_t unitId = it->second.objectId;
    quitAckOwed[peer] = false;

    chatRates.erase(peer);
    chatHookShare.forget(peer);
    if (mapVote.active && mapVote.voteOf(peer)) {
        mapVote.remove(peer);
        broadcastMapVoteTally();
    }

    // Its voices leave the running votes; a vote nobody backs any more ends.
    const std::uint32_t bit = 1u << (slot & 31);
    if (ServerObject* unit = w.objectById(unitId); unit && unit->playerData) {
        for (std::size_t i = 0; i < votes.size();) {
            PlayerVote& vote = votes[i];
            if (!(vote.voters & bit)) {
                ++i;
                continue;
            }
            vote.voters &= ~bit;
            if (vote.count > 0)
                --vote.count;
            if (vote.count == 0)
                removeVote(i);
            else
                ++i;
        }
    }
    const bool hadNotice = noticeClients.erase(peer) != 0;
    if (ServerObject* unit = w.objectById(unitId)) {
        if (options.onPlayerLeft && unit->playerData && !hadNotice)
            options.onPlayerLeft(*this, peer, *unit);
        {
            // A quest hands on the leaver's keys before anything else of his goes.
            Fight ctx = fight();
            questPlayerLeaving(ctx, *unit);
        }
        if (unit->playerData)
            for (ServerObject* other : w.playersHeld())
                if (other != unit && other->playerData) {
                    w.unmonitor(*unit, *other, 3);
                    w.unmonitor(*other, *unit, 3);
                }
        for (auto& [id, o] : w.objects)
            if (o.hasClass(object_class::DOOR) && o.ownerId == unitId)
                o.ownerId = 0;
    }
    xfers_.cancelPeer(peer);
    forgetMapDownload(peer);
    saveSentSlots &= ~bit;
    dropAfterSaveSlots &= ~bit;
    resetSlotState(slot);

    if (ServerObject* unit = w.objectById(unitId)) {
        const std::uint8_t outgoing[3] = {0xAE, static_cast<std::uint8_t>(unitId),
                                          static_cast<std::uint8_t>(unitId >> 8)};
        broadcast(outgoing, false, 256u + peer);
        Fight ctx = fight();
        // What the player summoned, laid or shot goes with him.
        w.seams->spell->removeOwnedObjects(ctx, *unit);
        if (!unit->playerData || (w.flags & world_flag::Quest)) {
            const std::vector<std::uint32_t> carried = unit->inventory;
            for (std::uint32_t id : carried)
                if (ServerObject* o = w.objectById(id))
                    w.deleteObject(*o);
        } else {
            Items::of(ctx).dropAll(*unit, false);
        }
        w.deleteObject(*unit);
        if (unit->playerData)
            playerLeaving(ctx, *unit);
    }
    reportedStatus.erase(unitId);
    clients.erase(peer);
    endFrontMapWait(std::nullopt);
    sysops.erase(std::remove(sysops.begin(), sysops.end(), peer), sysops.end());
    const std::uint8_t quit[3] = {0x2E, static_cast<std::uint8_t>(unitId), static_cast<std::uint8_t>(unitId >> 8)};
    broadcast(quit, false, 0);
    // Under the internet rules the settings block follows every departure.
    if (w.internetGame)
        buildGameSettings(false);
}

void GameHost::resetSlotState(std::uint8_t slot) {
    const std::uint32_t bit = 1u << (slot & 31);
    HostedPlayer* owner = nullptr;
    for (auto& [peer, c] : clients)
        if ((c.slot & 31) == (slot & 31)) {
            owner = &c;
            break;
        }
    for (auto& [id, o] : world().objects) {
        o.resendMask = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.resendMask) | bit);
        o.enchantmentsDirty &= ~bit;
        o.lookDirty &= ~bit;
        o.modifiersDirty &= ~bit;
        o.animStateDirty &= ~bit;
        o.flagsDirty &= ~bit;
        o.stateBitsDirty &= ~bit;
        o.zDirty &= ~bit;
        if (o.hasClass(object_class::CLIENT_PERSIST | object_class::IMMOBILE)) {
            // Clients know these from the map file: only a state that differs
            // from the map's is owed again.
            if (o.animState != 0)
                o.animStateDirty |= bit;
            if (!o.hasFlag(object_flag::ENABLED))
                o.flagsDirty |= bit;
            if (o.stateBits != 0)
                o.stateBitsDirty |= bit;
            if (o.z != 0 || std::isnan(o.z))
                o.zDirty |= bit;
            if (o.enchantments != 0)
                o.enchantmentsDirty |= bit;
            if (o.hasClass(object_class::MONSTER) && (o.subclasses & 0x30))
                o.lookDirty |= bit;
            if (o.hasClass(object_class::WAND | object_class::WEAPON | object_class::ARMOR | object_class::FLAG))
                o.modifiersDirty |= bit;
        } else {
            o.knownTo &= ~bit;
            if (owner)
                owner->knownObjects.erase(id);
        }
    }
}

} // namespace qor::server
