// A client's arrival after its acceptance: MSG_INCOMING_CLIENT asks for the
// first state (the other players, their statuses, the message of the day),
// MSG_CLIENT_READY puts the player in the game and releases what was queued.

#include "server/host/flags_ball.h"
#include "server/host/game_host.h"
#include "server/host/observers.h"

#include "server/host/quest_stages.h"
#include "server/host/teams.h"

#include "server/items/creature_equipment.h"
#include "server/world/camper_alarm.h"
#include "server/world/handler_atom.h"
#include "server/world/text_messages.h"

#include "qor/net/message_codec.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <utility>

namespace qor::server {

namespace {

constexpr std::uint32_t kInvulnerable = 23;
constexpr std::uint32_t kInvisible = 0;

std::vector<std::uint8_t> statusMessage(const ServerObject& unit) {
    const std::uint32_t flags = unit.playerData->stateFlags & 0x423;
    return {0x6A,
            static_cast<std::uint8_t>(unit.id),
            static_cast<std::uint8_t>(unit.id >> 8),
            static_cast<std::uint8_t>(flags),
            static_cast<std::uint8_t>(flags >> 8),
            static_cast<std::uint8_t>(flags >> 16),
            static_cast<std::uint8_t>(flags >> 24)};
}

} // namespace

std::string reflowNotice(std::string_view text) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == 0x0A) {
            out.push_back('\n');
            line = 0;
            ++i;
            continue;
        }
        std::size_t n = 1;
        if ((b & 0xE0) == 0xC0)
            n = 2;
        else if ((b & 0xF0) == 0xE0)
            n = 3;
        else if ((b & 0xF8) == 0xF0)
            n = 4;
        n = std::min(n, text.size() - i);
        if (line + n > 255) {
            out.push_back('\n');
            line = 0;
        }
        out.append(text.substr(i, n));
        line += n;
        i += n;
    }
    return out;
}

void GameHost::sendMotd(std::uint8_t peer) {
    auto it = clients.find(peer);
    if (it == clients.end())
        return;
    World& w = world();
    it->second.welcomed = true;
    const std::uint32_t unitId = it->second.objectId;
    const bool quest = (w.flags & world_flag::Quest) != 0;

    // A quest player's character file is awaited from here on; its tallies
    // start afresh.
    if (ServerObject* unit = w.objectById(unitId); unit && unit->playerData && quest) {
        unit->playerData->loading = 1;
        const std::uint8_t levelStart[2] = {0xF0, 0x00};
        sendToPlayer(peer, levelStart, false);
        resetQuestTallies(w, *unit);
    }

    // What a player wears, and a flag it carries.
    auto tellWorn = [&](const ServerObject& wearer) {
        for (std::uint32_t id : wearer.inventory) {
            const ServerObject* item = w.objectById(id);
            if (!item || !(item->hasFlag(object_flag::EQUIPPED) || item->hasClass(object_class::FLAG)))
                continue;
            const std::vector<std::uint8_t> worn = reportEquipped(wearer, *item);
            if (!worn.empty())
                sendToPlayer(peer, worn, false);
        }
    };

    // Every other player, as it joined.
    std::vector<std::uint8_t> others;
    for (const auto& [other, c] : clients)
        if (other != peer)
            others.push_back(other);
    for (std::uint8_t other : others) {
        auto o = clients.find(other);
        if (o == clients.end())
            continue;
        // As the others heard of that player at its join, its short
        // profile text included.
        sendToPlayer(peer, newPlayerMessage(o->second), false);
        if (const ServerObject* otherUnit = w.objectById(o->second.objectId))
            tellWorn(*otherUnit);
    }
    // And what he wears himself. He was dressed as he was accepted or as the
    // map began, before his client could hear what everybody hears: the
    // reports that went to all missed him, and the default outfit his client
    // dresses him in at a respawn follows game flags it may not have yet. So
    // his own entry is made anew: nothing worn, then each piece he wears.
    if (const ServerObject* own = w.objectById(unitId); own && own->playerData) {
        for (const bool weapon : {false, true})
            sendToPlayer(peer, reportDequipped(*own, weapon, 0xFFFFFFFFu), false);
        tellWorn(*own);
    }

    ServerObject* unit = w.objectById(unitId);
    const bool player = unit && unit->playerData;
    if (player)
        w.resetCamper(*unit, w.frame);

    // The message of the day, as a file transfer the client shows.
    const bool arena = (w.flags & world_flag::Arena) && !(w.flags & world_flag::Quest);
    std::vector<std::uint8_t> motd;
    if (options.systemClientNotice && noticeClients.count(peer)) {
        const std::string text = reflowNotice(options.systemClientNotice->text);
        motd.assign(text.begin(), text.end());
        motd.push_back(0);
    } else if (options.motdSwitch && options.messageOfTheDay && arena) {
        motd.assign(options.messageOfTheDay->begin(), options.messageOfTheDay->end());
        motd.push_back(0);
    }
    if (!motd.empty())
        xfers_.send(peer, 1, "MOTD", motd);

    if (player) {
        const auto players = w.playerObjects();
        for (ServerObject* other : *players) {
            if (other == unit || other->deleted || other->destroyed())
                continue;
            w.monitor(*unit, *other, 1);
            w.monitor(*other, *unit, 1);
            w.reportSimpleObject(*other, *unit);
            // A quest party sees each other's health bars.
            if (quest) {
                for (const auto& [otherPeer, c] : clients)
                    if (c.objectId == other->id)
                        sendToPlayer(otherPeer, memberHealthMessage(*unit), true);
                sendToPlayer(peer, memberHealthMessage(*other), true);
            }
        }
        // The ball and the crowns are on every player's map.
        std::vector<ServerObject*>& marked = markedScratch_;
        marked.clear();
        for (auto& [id, o] : w.objects)
            if (o.hasFlag(object_flag::ACTIVE) && !o.deleted && o.typeAtom &&
                (atomIs(o.typeAtom, "GameBall") || atomIs(o.typeAtom, "Crown")))
                marked.push_back(&o);
        for (ServerObject* o : marked)
            w.monitor(*unit, *o, 1);
    }

    // The teams, each followed by its members in id order.
    for (const Team& t : w.teams) {
        if (!t.active)
            continue;
        sendToPlayer(peer, teamMessage(w, t), false);
        for (auto& [id, o] : w.objects)
            if (o.playerData && o.hasClass(object_class::PLAYER) && memberOfTeam(w, o, t.id))
                sendToPlayer(peer, teamMemberMessage(t, o), false);
    }

    // The ball, or each team's flag.
    if (w.flags & world_flag::Flagball)
        sendToPlayer(peer, ballStatusMessage(w), false);
    else if (w.flags & world_flag::CaptureTheFlag)
        for (const Team& t : w.teams)
            if (t.active)
                sendToPlayer(peer, flagStatusMessage(w, t.id), false);

    // Every player's status, by slot.
    std::vector<ServerObject*> bySlot;
    for (ServerObject* p : w.playersHeld())
        if (p->playerData && !p->deleted && !p->destroyed())
            bySlot.push_back(p);
    std::stable_sort(bySlot.begin(), bySlot.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->playerData->slot < b->playerData->slot;
    });
    for (const ServerObject* p : bySlot)
        sendToPlayer(peer, statusMessage(*p), false);

    // The players the camper alarm has marked, where it runs.
    if ((w.flags & (world_flag::Elimination | world_flag::CaptureTheFlag)) || (w.ruleFlags & 0x2000))
        for (const ServerObject* p : bySlot)
            if (p->id != unitId && p->hasClass(object_class::PLAYER) && p->playerData->camperMarked)
                sendToPlayer(peer, interestingIdMessage(*p, true), false);

    // Who takes part in the quest; each such slot's stamp keeps its caches
    // from being cleared as a vacated slot's.
    if (quest)
        for (const ServerObject* p : bySlot)
            if (p->playerData->questState == 1) {
                const std::uint8_t joined[4] = {0xF0, 0x01, static_cast<std::uint8_t>(p->id),
                                                static_cast<std::uint8_t>(p->id >> 8)};
                sendToPlayer(peer, joined, false);
                w.questRun.slotStamps[p->playerData->slot & 31] = w.frame;
            }
}

void GameHost::clientReady(std::uint8_t peer) {
    auto it = clients.find(peer);
    if (it == clients.end())
        return;
    World& w = world();
    HostedPlayer& c = it->second;
    // A client is ready once a map: a repeat would buy its player fresh
    // invulnerability each time, and hand out again what was his at his
    // arrival. The map's change clears the mark for the next one.
    if (c.inGame)
        return;
    c.inGame = true;
    endFrontMapWait(peer);
    ServerObject* unit = w.objectById(c.objectId);
    if (unit && unit->playerData)
        unit->playerData->stateFlags |= 0x10;
    flushClientMessages(c);
    // A joiner held watching while his client loaded comes into play now;
    // one who fetched the map is dealt into the smallest team again.
    using Held = HostedPlayer::HeldUntilReady;
    if (const Held held = std::exchange(c.heldUntilReady, Held::No); held != Held::No) {
        if (unit && unit->playerData && (unit->playerData->stateFlags & 0x1)) {
            Fight f = fight();
            if (held == Held::FetchingMap)
                assignSmallestTeam(f, *unit);
            backIntoPlay(f, *unit);
        }
    }

    if (unit && (w.flags & world_flag::Arena) && !(w.flags & world_flag::ChatMap)) {
        w.endEnchantment(*unit, kInvulnerable);
        w.enchant(*unit, kInvulnerable, 150, 5);
        std::vector<ServerObject*> flags;
        for (auto& [id, o] : w.objects)
            if (o.hasClass(object_class::FLAG) && !o.deleted && unit->playerData)
                flags.push_back(&o);
        for (ServerObject* f : flags)
            w.monitor(*unit, *f, 1);
    }

    // Walls broken since the map was loaded, by the key a break in play
    // carries: the wall's place in the breakable list.
    for (const std::uint64_t packed : w.breakableWallCells) {
        const WallCell* wall =
            w.wallCell(static_cast<std::int32_t>(packed & 0xFFFFFFFF), static_cast<std::int32_t>(packed >> 32));
        if (!wall || !wall->broken)
            continue;
        const auto key = static_cast<std::uint16_t>(wall->listIndex);
        std::vector<std::uint8_t> bytes{0x3A, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)};
        if (options.rewriteMessage)
            if (auto replaced = options.rewriteMessage(*this, peer, bytes))
                bytes = std::move(*replaced);
        sendReliable(peer, bytes);
    }
    // Fixed objects of the map gone since it was loaded.
    for (const std::uint16_t wire : w.goneStatics) {
        const std::uint8_t gone[3] = {0x31, static_cast<std::uint8_t>(wire), static_cast<std::uint8_t>(wire >> 8)};
        sendReliable(peer, gone);
    }
    // Secret walls: the slot's bit says the client holds the wall open, as
    // its map starts it; the walls changed since are told as they come into
    // its view.
    const std::uint32_t bit = 1u << (c.slot & 31);
    for (auto& [cell, wall] : w.wallRecords) {
        if (!wall.secret)
            continue;
        if (wall.secretFlags & 8)
            wall.seenBy |= bit;
        else
            wall.seenBy &= ~bit;
    }

    if (!votes.empty()) {
        const std::uint8_t open[3] = {0xEE, 0x06, 0x01};
        sendReliable(peer, open);
    }
    // The quest's state since the map was loaded: doors unlocked, the warp
    // panel and the exit countdown's rank window.
    if (w.flags & world_flag::Quest) {
        for (const auto& [id, o] : w.objects)
            if (o.hasClass(object_class::DOOR) && o.questMarkerReached && !o.destroyed() && !o.deleted) {
                const std::uint8_t clear[4] = {0xF0, 0x0F, static_cast<std::uint8_t>(id),
                                               static_cast<std::uint8_t>(id >> 8)};
                sendReliable(peer, clear);
            }
        if (w.questRun.warpPanelShown) {
            const std::uint8_t panel[3] = {0xF0, 0x18, 0x01};
            sendReliable(peer, panel);
        }
        if (w.questRun.countdownStarted) {
            const std::uint8_t rank[2] = {0xF0, 0x14};
            sendReliable(peer, rank);
        }
    }
    if (peerHasExtension(peer)) {
        sendMapVoteAvailability(peer);
        if (mapVote.active)
            sendMapVote(peer);
    }
    if (noticeClients.count(peer)) {
        takeOutOfPlay(peer);
        NoticeEntry& n = noticeClients[peer];
        if (!n.timed) {
            n.timed = true;
            n.deadlineMs = lastFrameMs + (options.systemClientNotice ? options.systemClientNotice->showMs : 15000);
            // The notice in his chat too, where it stays after the message
            // of the day is closed; once, as its deadline is set.
            if (options.systemClientNotice)
                sendToPlayer(peer, packText16(qor::strings::toUtf16(options.systemClientNotice->text), 0), false);
        }
        return;
    }
    if (options.onClientReady)
        options.onClientReady(*this, peer);
}

void GameHost::takeOutOfPlay(std::uint8_t peer) {
    ServerObject* unit = playerObject(peer);
    if (!unit || !unit->playerData)
        return;
    if (unit->playerData->watchedId != 0) {
        if (!(unit->enchantments >> kInvisible & 1))
            world().enchant(*unit, kInvisible, 0, 5);
        unit->flags |= object_flag::NO_COLLIDE;
    } else {
        world().setPlayerFlags(*unit, 1, true);
        unit->playerData->inputLock |= 0x20;
    }
}

} // namespace qor::server
