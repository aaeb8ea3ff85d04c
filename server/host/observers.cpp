// Observers and the observer camera.

#include "server/host/observers.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_stages.h"

#include "server/host/crowns.h"
#include "server/host/flags_ball.h"
#include "server/host/game_rules.h"
#include "server/host/teams.h"

#include "server/items/trades.h"
#include "server/world/world.h"

#include <algorithm>
#include <vector>

namespace qor::server {

namespace {

constexpr std::uint32_t kObserver = 0x1, kWatching = 0x2, kEliminated = 0x20, kNoRejoin = 0x100;
constexpr std::uint32_t kInvisible = 0; // the invisibility enchantment
constexpr std::uint8_t kInform = 0xA9;  // MSG_INFORM

bool alive(const ServerObject& o) {
    return !o.destroyed() && !o.deleted;
}

bool inPlayNotObserving(const ServerObject& o) {
    return o.playerData && alive(o) && !(o.playerData->stateFlags & kObserver);
}

ServerObject* firstBall(World& w) {
    for (auto& [id, o] : w.objects)
        if (alive(o) && o.typeAtom && o.typeAtom->name == "GameBall")
            return &o;
    return nullptr;
}

// The last player unit in the world's order that is alive and playing.
ServerObject* lastPlayerInPlay(World& w, const ServerObject* except) {
    ServerObject* found = nullptr;
    for (ServerObject* o : w.playersHeld())
        if (o != except && inPlayNotObserving(*o) && !(o->flags & object_flag::DEAD))
            found = o;
    return found;
}

void putCameraAt(ServerObject& player, float x, float y) {
    player.playerData->viewX = x;
    player.playerData->viewY = y;
}

} // namespace

ServerObject* watchedObject(World& world, const ServerObject& player) {
    if (!player.playerData || player.playerData->watchedId == 0)
        return nullptr;
    ServerObject* o = world.objectById(player.playerData->watchedId);
    return o && alive(*o) ? o : nullptr;
}

void stopWatching(Fight& fight, ServerObject& player) {
    PlayerData* p = player.playerData.get();
    if (!p || !(p->stateFlags & kWatching))
        return;
    fight.world.setPlayerFlags(player, kWatching, false);
    p->watchedId = 0;
    p->observing = 0;
}

bool makeObserver(Fight& fight, ServerObject& player, std::uint8_t reason, bool force, bool tell) {
    World& w = fight.world;
    PlayerData* p = player.playerData.get();
    if (!p)
        return false;
    if (!force && std::any_of(w.runningAbilities.begin(), w.runningAbilities.end(),
                              [&](const RunningAbility& a) { return a.playerId == player.id; }))
        return false;
    // An observer holds nothing of the game: the ball, flags and crowns go back into play.
    constexpr std::uint32_t kObjectModes =
        world_flag::KingOfTheRealm | world_flag::CaptureTheFlag | world_flag::Flagball;
    if ((w.flags & kObjectModes) && fight.things) {
        releaseBall(fight, player);
        dropCarriedFlags(fight, player, true, true);
    }
    if (watchedObject(w, player))
        stopWatching(fight, player);
    // Every client hears of the change, as of any reported state.
    w.setPlayerFlags(player, kObserver, true);
    if (!(w.flags & world_flag::Quest))
        resetRound(fight);
    if (tell) {
        std::vector<std::uint8_t> inform{kInform, 12};
        putU32(inform, reason);
        w.queueMessage(std::move(inform), 1, player.id);
    }
    w.enchant(player, kInvisible, 0, 5);
    player.flags |= object_flag::NO_COLLIDE;
    putCameraAt(player, player.x, player.y);
    p->watchedId = 0;
    if (w.flags & world_flag::Solo)
        p->freeCamera = 1;
    else if ((w.flags & world_flag::Flagball) && !force)
        watchNext(fight, player);
    w.seams->spell->removeOwnedObjects(fight, player);
    p->trapCount = 0;
    p->observing = 1;
    p->forwardNow = p->forwardBefore = 0;
    p->inputs.clear();
    // Out of play he is no camper: a mark he had goes from every client.
    w.resetCamper(player, fight.frame);
    return true;
}

void backIntoPlay(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData* p = player.playerData.get();
    if (!p)
        return;
    w.setPlayerFlags(player, kObserver | kEliminated | kNoRejoin, false);
    p->inputLock &= ~0x20u;
    maybeStartTimer(w, fight.frame);
    w.endEnchantment(player, kInvisible);
    p->observing = 0;
    // His client forgets who was on his side while he watched, and hears
    // it afresh: his creatures, his team's players, and his own entry.
    w.resetFriends(player);
    player.flags &= ~object_flag::NO_COLLIDE;
    giveTeamCrown(fight, player);
}

void assignSmallestTeam(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if ((w.flags & 0x8000) || teamCount(w) == 0 || player.team != 0)
        return;
    if (Team* t = smallestTeam(w))
        joinTeam(w, t->id, player, true, true, fight.rng, fight.frame);
}

void playerLeaving(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData* p = player.playerData.get();
    if (!p)
        return;
    // The trade ends, and with it the shop a quest keeps for the slot, so
    // the slot's next player starts without it.
    w.seams->item->cancelTrade(w, player);
    endKeptShop(w, p->slot);
    clearSlotCaches(w, p->slot & 31);
    w.setPlayerFlags(player, kObserver, true);
    w.setPlayerFlags(player, kEliminated, false);
    if (severalSidesInPlay(w)) {
        if ((w.flags & world_flag::Elimination) && sidesInPlay(w) == 1)
            endGameByScore(fight);
    } else {
        resetRound(fight);
    }
    if (w.flags & world_flag::Quest)
        questPlayerLeft(fight);
}

void eliminate(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData* p = player.playerData.get();
    if (!p)
        return;
    if (p->stateFlags & kObserver) {
        ServerObject* next = lastPlayerInPlay(w, &player);
        p->watchedId = next ? next->id : 0;
        return;
    }
    ServerObject* hurt = w.objectById(player.referenceId);
    w.setPlayerFlags(player, kEliminated, true);
    makeObserver(fight, player, 0, false);
    p->watchedId = 0;
    for (ServerObject* o : w.playersHeld())
        if (o != &player && o->playerData && o->playerData->watchedId == player.id)
            watchNext(fight, *o);
    ServerObject* killer = hurt ? w.owningPlayer(hurt) : nullptr;
    if (!killer || !alive(*killer) || killer->hasClass(object_class::MONSTER) || !killer->playerData ||
        (killer->playerData->stateFlags & kObserver))
        killer = lastPlayerInPlay(w, &player);
    p->watchedId = killer ? killer->id : 0;
}

void watch(Fight& fight, ServerObject& player, ServerObject& target) {
    PlayerData* p = player.playerData.get();
    if (!p)
        return;
    if (p->stateFlags & kObserver)
        backIntoPlay(fight, player);
    if (p->stateFlags & kWatching)
        stopWatching(fight, player);
    fight.world.setPlayerFlags(player, kWatching, true);
    p->observing = 1;
    p->watchedId = target.id;
}

void watchNext(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData* p = player.playerData.get();
    if (!p)
        return;
    ServerObject* watched = watchedObject(w, player);
    if ((p->stateFlags & kWatching) && watched) {
        auto usable = [](const ServerObject* o) { return alive(*o) && !(o->flags & object_flag::DEAD); };
        ServerObject* owner = w.objectById(watched->ownerId);
        std::vector<ServerObject*> list = w.summonedCreaturesOf(owner ? *owner : player);
        auto at = std::find(list.begin(), list.end(), watched);
        for (auto it = at == list.end() ? list.end() : at + 1; it != list.end(); ++it)
            if (usable(*it)) {
                p->watchedId = (*it)->id;
                return;
            }
        for (ServerObject* o : w.summonedCreaturesOf(player))
            if (usable(o)) {
                p->watchedId = o->id;
                return;
            }
        stopWatching(fight, player);
        return;
    }
    const auto held = w.playerObjects();
    const std::vector<ServerObject*>& players = *held;
    std::size_t from = 0;
    if (watched && watched->playerData) {
        auto it = std::find(players.begin(), players.end(), watched);
        from = it == players.end() ? players.size() : static_cast<std::size_t>(it - players.begin()) + 1;
    } else if (!watched && (w.flags & world_flag::Flagball)) {
        if (ServerObject* ball = firstBall(w)) {
            p->watchedId = ball->id;
            return;
        }
    }
    for (std::size_t i = from; i < players.size(); ++i)
        if (players[i] != &player && inPlayNotObserving(*players[i])) {
            p->watchedId = players[i]->id;
            return;
        }
    if (ServerObject* ball = firstBall(w)) {
        p->watchedId = ball->id;
        return;
    }
    for (ServerObject* o : players)
        if (o != &player && inPlayNotObserving(*o)) {
            p->watchedId = o->id;
            return;
        }
    p->watchedId = 0;
}

void observerInput(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData* p = player.playerData.get();
    if (!p)
        return;
    if (p->watchedId && !watchedObject(w, player))
        p->watchedId = 0;
    player.resendMask = -1;
    if (ServerObject* t = watchedObject(w, player))
        putCameraAt(player, t->x, t->y);
    const bool quest = (w.flags & world_flag::Quest) != 0;
    p->forwardBefore = p->forwardNow;
    p->forwardNow = 0;
    const std::vector<PlayerInput> inputs = p->inputs;
    for (const PlayerInput& in : inputs) {
        if (!in.fresh)
            continue;
        const bool watching = (p->stateFlags & kWatching) && watchedObject(w, player);
        if (in.code == 2) {
            const bool before = p->forwardBefore != 0;
            p->forwardNow = 1;
            if (p->freeCamera) {
                auto step = [](float camera, float cursor) {
                    const float d = cursor - camera;
                    if (d > 30)
                        return camera + (d - 30) * 0.1f;
                    if (d < -30)
                        return camera + (d + 30) * 0.1f;
                    return camera;
                };
                const float x = step(p->viewX, p->cursorX), y = step(p->viewY, p->cursorY);
                if (x >= 0 && x <= kCameraLimit && y >= 0 && y <= kCameraLimit)
                    putCameraAt(player, x, y);
            } else if (!before) {
                watchNext(fight, player);
            }
        } else if (in.code == 7 && !quest && !watching) {
            // The nearest of the player's own creatures around the camera.
            ServerObject* nearest = nullptr;
            float best = 0;
            const float cx = p->viewX, cy = p->viewY;
            if (cx + 100 >= 0 && cy + 100 >= 0 && cx - 100 <= kCameraLimit && cy - 100 <= kCameraLimit)
                for (auto& [id, o] : w.objects) {
                    if (!o.hasClass(object_class::MONSTER) || !alive(o) || o.ownerId != player.id)
                        continue;
                    if (o.x < cx - 100 || o.x > cx + 100 || o.y < cy - 100 || o.y > cy + 100)
                        continue;
                    const float d = (o.x - cx) * (o.x - cx) + (o.y - cy) * (o.y - cy);
                    if (!nearest || d < best) {
                        nearest = &o;
                        best = d;
                    }
                }
            if (!nearest || nearest->id == p->watchedId) {
                p->freeCamera = 1;
                p->watchedId = 0;
            } else {
                p->freeCamera = 0;
                p->watchedId = nearest->id;
            }
        } else if (in.code == 6 || in.code == 7) {
            if ((p->stateFlags & kEliminated) || p->joinBlocked) {
                watchNext(fight, player);
                continue;
            }
            if (quest) {
                if (p->questState == 0) {
                    // Its character file is still on its way: it joins once that is in.
                    if (p->loading) {
                        queueInformText(w, player.id, "MainBG.wnd:Loading");
                    } else if (questHasRoom(w)) {
                        p->questState = 1;
                        joinQuest(fight, player);
                        // In at his press, not at the next frame's round of
                        // the late joiners: set down clear of the party.
                        if (bringLateJoinerIn(fight, player))
                            return;
                    } else {
                        queueInformText(w, player.id, "GeneralPrint:QuestGameFull");
                    }
                }
                if (p->warpMark != 0)
                    returnFromWarp(fight, player);
                else if (p->exitMark != 0 || p->questState == 0)
                    watchNext(fight, player);
                continue;
            }
            if ((w.flags & 0x8000) || ((p->stateFlags & kNoRejoin) && severalSidesInPlay(w))) {
                watchNext(fight, player);
                continue;
            }
            if (watching) {
                w.setPlayerFlags(player, kWatching, false);
                p->watchedId = 0;
                p->observing = 0;
                continue;
            }
            assignSmallestTeam(fight, player);
            backIntoPlay(fight, player);
            p->watchedId = 0;
            const auto [x, y] = w.playerStart(player, fight.rng);
            w.teleportObject(player, fight.frame, x, y);
            putCameraAt(player, x, y);
            break;
        }
    }
}

} // namespace qor::server
