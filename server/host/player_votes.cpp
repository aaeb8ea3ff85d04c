// Player votes: kick votes, and in quests quest kick and restart votes.
// MSG_VOTE casts or withdraws a voice; every frame that ran the objects pass
// settles the votes that have enough voices. A dismissed quest player gets
// its character save first and is dropped once the client answers it.

#include "server/host/game_host.h"
#include "server/host/quest_stages.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::uint32_t kRestartVote = 2;
constexpr std::uint32_t kQuestKickVote = 3;
constexpr std::uint8_t kQuestVoteNeeded = 6;
constexpr std::uint32_t kVoteBanMs = 900000;

bool isPlayerUnit(const ServerObject* o) {
    return o && o->playerData && !o->deleted;
}

std::vector<ServerObject*> playerUnits(World& w) {
    std::vector<ServerObject*> out;
    for (ServerObject* o : w.playersHeld())
        if (isPlayerUnit(o))
            out.push_back(o);
    return out;
}

} // namespace

void GameHost::addVoice(PlayerVote& vote, std::uint32_t bit) {
    if (vote.voters & bit)
        return;
    vote.voters |= bit;
    ++vote.count;
}

void GameHost::withdrawVoice(std::uint32_t kind, std::uint32_t target, std::uint32_t bit) {
    for (std::size_t i = 0; i < votes.size(); ++i) {
        PlayerVote& v = votes[i];
        if (v.kind != kind || v.target != target || !(v.voters & bit))
            continue;
        v.voters &= ~bit;
        if (v.count > 0)
            --v.count;
        if (v.count == 0)
            removeVote(i);
        return;
    }
}

void GameHost::handleVote(std::uint8_t peer, const std::uint8_t* m, std::size_t length) {
    auto it = clients.find(peer);
    if (it == clients.end() || length <= 1)
        return;
    World& w = world();
    const HostedPlayer& sender = it->second;
    ServerObject* unit = w.objectById(sender.objectId);
    if (!unit || !unit->playerData)
        return;
    const std::uint8_t s = m[1];
    const std::uint32_t bit = 1u << (sender.slot & 31);
    const auto firstOfKind = [&](std::uint32_t kind, std::uint32_t target) -> PlayerVote* {
        for (PlayerVote& v : votes)
            if (v.kind == kind && (kind == kRestartVote || v.target == target))
                return &v;
        return nullptr;
    };

    if (s == 5) {
        for (std::size_t i = 0; i < votes.size(); ++i) {
            if (votes[i].kind != kRestartVote)
                continue;
            if (votes[i].voters & bit) {
                votes[i].voters &= ~bit;
                if (votes[i].count > 0)
                    --votes[i].count;
                if (votes[i].count == 0)
                    removeVote(i);
            }
            break;
        }
        return;
    }
    if (s == 4) {
        if (options.questRestartVotes == 0 || unit->playerData->questState == 0)
            return;
        PlayerVote* v = firstOfKind(kRestartVote, 0);
        addVoice(v ? *v : addVote(kRestartVote, 0, kQuestVoteNeeded, 0), bit);
        return;
    }
    if (s > 5 || length <= 51)
        return;

    const std::u16string name = utf16FromBytes(m + 2, 50);
    const HostedPlayer* target = nullptr;
    for (const auto& [other, c] : clients)
        if (qor::net::textOf(c.accepted.playerName).substr(0, 25) == name) {
            target = &c;
            break;
        }
    if (!target)
        return;
    ServerObject* targetUnit = w.objectById(target->objectId);
    if (!targetUnit || targetUnit == unit)
        return;
    const std::uint32_t targetId = targetUnit->id;

    const auto kickVote = [&](std::uint32_t kind) {
        const std::uint32_t needed = options.kickVoteNeeded;
        if (needed == 0 || needed > 32)
            return;
        const bool teamPlay = (w.teamRules & 0x4) != 0;
        if (teamPlay && (unit->team == 0 || unit->team != targetUnit->team))
            return;
        PlayerVote* v = firstOfKind(kind, targetId);
        addVoice(v ? *v : addVote(kind, targetId, static_cast<std::uint8_t>(needed), teamPlay ? 1 : 0), bit);
    };

    if (w.flags & world_flag::Quest) {
        switch (s) {
            case 0: {
                if (options.questKickVotes == 0 || unit->playerData->questState == 0 || !targetUnit->playerData ||
                    targetUnit->playerData->questState == 0)
                    return;
                PlayerVote* v = firstOfKind(kQuestKickVote, targetId);
                addVoice(v ? *v : addVote(kQuestKickVote, targetId, kQuestVoteNeeded, 0), bit);
                return;
            }
            case 1:
                kickVote(1);
                return;
            case 2:
                withdrawVoice(kQuestKickVote, targetId, bit);
                return;
            default:
                withdrawVoice(0, targetId, bit);
                return;
        }
    }
    if (s <= 1)
        kickVote(s);
    else
        withdrawVoice(0, targetId, bit);
}

void GameHost::resolveVotes() {
    World& w = world();
    const auto banTarget = [&](std::uint32_t targetId, bool every) {
        for (const auto& [peer, c] : clients) {
            if (c.objectId != targetId)
                continue;
            banList.push_back({qor::net::textOf(c.accepted.playerName).substr(0, 25),
                               static_cast<std::int32_t>(lastFrameMs + kVoteBanMs)});
            if (!every)
                break;
        }
        accessChanged();
    };
    const auto questPlayers = [&] {
        std::size_t n = 0;
        for (ServerObject* o : playerUnits(w))
            if (o->playerData->questState == 1)
                ++n;
        return n;
    };

    for (std::size_t i = 0; i < votes.size();) {
        const PlayerVote vote = votes[i];
        if (vote.kind == kRestartVote) {
            if (vote.count < questPlayers()) {
                ++i;
                continue;
            }
            std::vector<ServerObject*> players = playerUnits(w);
            std::stable_sort(players.begin(), players.end(), [](const ServerObject* a, const ServerObject* b) {
                return a->playerData->slot < b->playerData->slot;
            });
            Fight ctx = fight();
            for (ServerObject* p : players)
                if (p->playerData->questState == 1)
                    w.respawnPlayer(ctx, *p, false);
            setQuestStage(w, 0);
            // The quest starts over on the map its list picks next. The
            // pick is asked for at once: a map change asked for later would
            // name its own map over it.
            if (w.questRun.maps)
                if (std::optional<std::string> next = w.questRun.maps->pick(ctx.rng); next && !next->empty())
                    requestMapChange(std::move(next));
            removeVote(i);
            continue;
        }
        ServerObject* target = w.objectById(vote.target);
        if (vote.kind == kQuestKickVote) {
            if (!isPlayerUnit(target) || target->playerData->questState == 0) {
                removeVote(i);
                continue;
            }
            bool settled = vote.count >= vote.needed;
            if (!settled) {
                const std::size_t n = questPlayers();
                if (n <= 1) {
                    removeVote(i);
                    continue;
                }
                settled = !(std::size_t{vote.count} + 1 < n || vote.count == 1);
            }
            if (!settled) {
                ++i;
                continue;
            }
            Fight ctx = fight();
            dismissPlayer(ctx, *target);
            banTarget(vote.target, true);
            removeVote(i);
            continue;
        }
        // A kick vote.
        if (!target) {
            removeVote(i);
            continue;
        }
        std::size_t voters = 0;
        for (ServerObject* o : playerUnits(w))
            if (!vote.sameTeam || (o->team != 0 && o->team == target->team))
                ++voters;
        const bool settled = vote.count >= vote.needed || !(std::size_t{vote.count} + 1 < voters || vote.count <= 1);
        if (!settled) {
            ++i;
            continue;
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> later;
        for (std::size_t j = i + 1; j < votes.size(); ++j)
            later.emplace_back(votes[j].kind, votes[j].target);
        banTarget(vote.target, false);
        for (const auto& [peer, c] : clients)
            if (c.objectId == vote.target) {
                disconnectClient(peer, 4);
                break;
            }
        for (std::size_t j = 0; j < votes.size(); ++j)
            if (votes[j].kind == vote.kind && votes[j].target == vote.target) {
                removeVote(j);
                break;
            }
        // The walk goes on at the first vote that was after the settled one.
        std::size_t next = votes.size();
        for (std::size_t j = 0; j < votes.size() && next == votes.size(); ++j)
            for (const auto& [kind, targetId] : later)
                if (votes[j].kind == kind && votes[j].target == targetId) {
                    next = j;
                    break;
                }
        i = next;
    }
}

void GameHost::dismissPlayer(Fight& ctx, ServerObject& unit) {
    auto it = std::find_if(clients.begin(), clients.end(), [&](const auto& e) { return e.second.objectId == unit.id; });
    if (it == clients.end())
        return;
    const std::uint8_t peer = it->first;
    const HostedPlayer& client = it->second;
    if (unit.playerData && unit.playerData->questState != 0 && !unit.playerData->loading && options.characterSaving) {
        const std::uint32_t bit = 1u << (client.slot & 31);
        if (saveSentSlots & bit) {
            dropAfterSaveSlots |= bit;
            return;
        }
        const std::optional<std::vector<std::uint8_t>> save =
            buildSaveData(ctx, unit, static_cast<std::uint16_t>(peer + 256));
        if (!save) {
            dropAfterSaveSlots |= bit;
            return;
        }
        if (save->empty())
            return;
        if (sendSaveData(peer, client, *save)) {
            dropAfterSaveSlots |= bit;
            return;
        }
        // The save could not be started: the player leaves without it.
    }
    if (std::find(pendingDrops.begin(), pendingDrops.end(), peer) == pendingDrops.end())
        pendingDrops.push_back(peer);
}

} // namespace qor::server
