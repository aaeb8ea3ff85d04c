// Quest exits, warp gates, soul gates, the exit countdown, late joiners and
// the stage's opening messages with its score table.

#include "server/host/quest_exits.h"

#include "server/host/game_numbers.h"
#include "server/host/game_rules.h"
#include "server/host/observers.h"
#include "server/host/quest_lives.h"
#include "server/host/quest_stages.h"
#include "server/host/teams.h"

#include "server/motion/wall_grid.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::server {

using namespace object_class;

namespace {

constexpr std::uint32_t kQuestExit = 0x1, kQuestWarpExit = 0x2;
constexpr std::uint32_t kObserver = 0x1, kClientReady = 0x10;

// The units the exit and warp predicates count.
std::vector<ServerObject*> counted(World& w) {
    std::vector<ServerObject*> out;
    for (ServerObject* p : w.playersHeld())
        if (p->hasClass(PLAYER) && p->playerData && !p->destroyed() && p->playerData->questState != 0)
            out.push_back(p);
    return out;
}

// The stage before the warp target, so that the next stage start lands on it.
std::uint32_t stageBeforeWarp(std::uint32_t stage) {
    for (std::uint32_t last : {4u, 9u, 14u, 19u})
        if (stage <= last)
            return last;
    return stage - 1;
}

void resetAllTallies(World& w) {
    for (ServerObject* p : livePlayers(w))
        resetQuestTallies(w, *p);
}

void requestNextMap(World& w) {
    if (!w.questRun.nextMap.empty())
        w.nextMapName = w.questRun.nextMap;
}

void putText(std::vector<std::uint8_t>& m, std::size_t at, std::string_view text) {
    text = text.substr(0, std::min<std::size_t>(text.find('\0'), 31));
    std::copy(text.begin(), text.end(), m.begin() + static_cast<std::ptrdiff_t>(at));
}

void putU16At(std::vector<std::uint8_t>& m, std::size_t at, std::uint32_t v) {
    m[at] = static_cast<std::uint8_t>(v);
    m[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32At(std::vector<std::uint8_t>& m, std::size_t at, std::uint32_t v) {
    putU16At(m, at, v);
    putU16At(m, at + 2, v >> 16);
}

double stagePower(std::uint32_t stage) {
    return static_cast<float>(std::pow(static_cast<double>(stage), static_cast<double>(1.9f)));
}

// A double as the game's integers take it: out of range counts as INT32_MIN.
std::int32_t asInt(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

bool allExited(World& w) {
    const auto units = counted(w);
    return !units.empty() &&
           std::all_of(units.begin(), units.end(), [](ServerObject* p) { return p->playerData->exitMark != 0; });
}

bool allMayWarp(World& w) {
    const auto units = counted(w);
    if (units.empty())
        return false;
    const std::uint32_t target = warpTargetStage(w.questStage);
    bool reached = false;
    for (ServerObject* p : units) {
        if (p->playerData->warpMark == 0)
            return false;
        reached = reached || p->playerData->highestStage >= target;
    }
    return reached;
}

void queueInformText(World& world, std::uint32_t recipient, std::string_view key) {
    std::vector<std::uint8_t> m{0xA9, 0x0F, 0x00};
    m.insert(m.end(), key.begin(), key.end());
    m.push_back(0);
    world.queueMessage(std::move(m), 1, recipient);
}

void playerEntersExit(Fight& fight, ServerObject& exit, ServerObject& player) {
    World& w = fight.world;
    if (!player.playerData)
        return;
    PlayerData& pd = *player.playerData;
    std::optional<std::string> pick;
    if (w.questRun.maps)
        pick = w.questRun.maps->pick(fight.rng);
    for (std::uint32_t ability = 1; ability <= 5; ++ability)
        w.seams->ability->endAbility(w, player, ability);

    bool done = true;
    const bool questExit = (exit.subclasses & kQuestExit) != 0;
    const bool warpGate = !questExit && (exit.subclasses & kQuestWarpExit) != 0;
    if (questExit) {
        addQuestExit(player);
        if (pd.highestStage < w.questStage + 1) {
            pd.highestStage = w.questStage + 1;
            std::vector<std::uint8_t> m{0xF0, 0x1D};
            putU16(m, static_cast<std::uint16_t>(pd.highestStage));
            w.queueMessage(std::move(m), 1, player.id);
        }
        pd.exitMark = exit.id;
        pd.warpMark = 0;
        w.setPlayerAction(player, 13, fight.frame);
        makeObserver(fight, player, 0, false);
        std::vector<std::uint8_t> m{0xA9, 0x12};
        putU32(m, player.id);
        queueBroadcast(w, std::move(m));
        done = allExited(w);
    } else if (warpGate) {
        pd.exitMark = 0;
        pd.warpMark = exit.id;
        w.questRun.lastWarpEntry = fight.frame;
        w.setPlayerAction(player, 13, fight.frame);
        makeObserver(fight, player, 0, false);
        queueInformText(w, player.id, "objcoll.c:PlayerEntersWarp");
        done = allMayWarp(w);
    }
    w.playSound(1003, exit);

    if (warpGate) {
        if (!pick)
            return;
        w.questRun.nextMap = *pick;
        if (done && !pick->empty()) {
            setQuestStage(w, stageBeforeWarp(w.questStage));
            w.questRun.warped = 1;
            resetAllTallies(w);
            w.nextMapName = *pick;
        }
        return;
    }
    if (!done) {
        startExitCountdown(fight);
        if (pick)
            w.questRun.nextMap = *pick;
        return;
    }
    if (!pick)
        return;
    w.questRun.nextMap = *pick;
    if (!pick->empty())
        w.nextMapName = *pick;
}

void startExitCountdown(Fight& fight) {
    World& w = fight.world;
    std::int64_t t = gameInteger(w, "QuestExitTimerStart");
    if (w.timerState == 1)
        t = std::max<std::int64_t>(0, static_cast<std::int32_t>(w.timeLimitEnd - fight.frame)) * 1000 / 30 / 1000;
    std::uint32_t n = 0, e = 0;
    for (ServerObject* p : w.playersHeld())
        if (p->hasClass(PLAYER) && takesPart(*p)) {
            ++n;
            e += p->playerData->exitMark != 0;
        }
    if (n == 0) {
        sendTimerStatus(w, 0, fight.frame);
        return;
    }
    const std::int64_t cut = floatToInt64(static_cast<float>(static_cast<double>(e) / n * static_cast<double>(t)));
    std::int64_t left = t - cut;
    if (left >= t) {
        if (w.questRun.countdownStarted)
            return;
        left = t;
    }
    w.timeLimitEnd = fight.frame + static_cast<std::uint32_t>(30 * std::max<std::int64_t>(left, 0));
    sendTimerStatus(w, 1, fight.frame);
    queueInformText(w, 0, "objcoll.c:ExitCountdown");
    w.questRun.countdownStarted = 1;
    queueBroadcast(w, {0xF0, 0x14});
}

void questTimeUp(Fight& fight) {
    World& w = fight.world;
    requestNextMap(w);
    queueInformText(w, 0, "chklimit.c:AutoExitToNextMap");
    for (ServerObject* p : w.playersHeld())
        if (p->hasClass(PLAYER) && takesPart(*p) && p->playerData->exitMark == 0)
            addQuestExit(*p);
    sendTimerStatus(w, 0, fight.frame);
}

namespace {

// Where a late joiner is set down: a clear point within reach of the
// party's arrival, off the tiles the world keeps players from and apart
// from every player in play (on another's spot the two were stuck in one
// another), else the last point tried.
std::pair<float, float> lateJoinSpot(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    std::pair<float, float> arrival = w.playerStart(player, fight.rng);
    if (player.playerData && player.playerData->soulGate != 0)
        if (const ServerObject* gate = w.objectById(player.playerData->soulGate); gate && !gate->deleted)
            arrival = {gate->x, gate->y};
    constexpr float kApart = 24;
    RayPoint at{arrival.first, arrival.second};
    for (int i = 0; i < 32; ++i) {
        at = w.clearPointNear(fight.rng, arrival.first, arrival.second, 60);
        if (w.tileBit(at.x, at.y))
            continue;
        bool apart = true;
        for (const ServerObject* o : w.playersHeld())
            if (o != &player && o->playerData && !o->destroyed() && !(o->playerData->stateFlags & kObserver) &&
                std::hypot(o->x - at.x, o->y - at.y) < kApart)
                apart = false;
        if (apart)
            break;
    }
    return {at.x, at.y};
}

} // namespace

bool bringLateJoinerIn(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    PlayerData* pd = player.playerData.get();
    if (!pd || !(pd->stateFlags & kObserver) || !(pd->stateFlags & kClientReady) || pd->questState != 1 ||
        pd->exitMark || pd->warpMark || pd->joinBlocked)
        return false;
    assignSmallestTeam(fight, player);
    backIntoPlay(fight, player);
    pd->watchedId = 0;
    const auto [x, y] = lateJoinSpot(fight, player);
    w.teleportObject(player, fight.frame, x, y);
    pd->viewX = x;
    pd->viewY = y;
    return true;
}

void questPlayerLeft(Fight& fight) {
    World& w = fight.world;
    if (allExited(w)) {
        requestNextMap(w);
        return;
    }
    if (!allMayWarp(w)) {
        for (ServerObject* p : w.playersHeld())
            if (p->playerData && !p->deleted && p->playerData->exitMark != 0) {
                startExitCountdown(fight);
                break;
            }
        return;
    }
    resetAllTallies(w);
    w.questRun.warped = 1;
    setQuestStage(w, stageBeforeWarp(w.questStage));
    requestNextMap(w);
}

void questPlayerLeaving(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (!(w.flags & world_flag::Quest) || !player.playerData || player.playerData->questState == 0)
        return;
    w.playSound(1011, player);
    player.playerData->questState = 0;
    if (questPlayerCount(w) == 0 && w.questRun.maps)
        if (auto pick = w.questRun.maps->pick(fight.rng); pick && !pick->empty()) {
            setQuestStage(w, 0);
            w.nextMapName = *pick;
        }
    passOnKeys(fight, player);
    const std::vector<std::uint32_t> carried = player.inventory;
    for (std::uint32_t id : carried)
        if (ServerObject* item = w.objectById(id))
            w.deleteObject(*item);
}

void questFrame(Fight& fight) {
    World& w = fight.world;
    QuestState& q = w.questRun;
    if (q.lateJoinFrame != 0 && q.lateJoinFrame < fight.frame)
        for (ServerObject* p : livePlayers(w))
            if (p->playerData && p->playerData->questState == 1)
                bringLateJoinerIn(fight, *p);

    if (q.soulGateClock != 0 && fight.frame - q.soulGateClock > 8999) {
        bool anyGate = false;
        for (ServerObject* p : livePlayers(w))
            anyGate = anyGate || (p->playerData && p->playerData->soulGate != 0);
        if (anyGate && questPlayerCount(w) > 1)
            q.soulGateClock = 0;
        if (!q.warpPanelShown) {
            q.warpPanelShown = 1;
            queueBroadcast(w, {0xF0, 0x18, 1});
        }
    }

    const std::uint32_t players = questPlayerCount(w);
    if (fight.frame - q.lastWarpEntry >= 30 && players > 0) {
        std::uint32_t inGates = 0;
        for (ServerObject* p : counted(w))
            inGates += p->playerData->warpMark != 0;
        if (inGates == players && !allMayWarp(w))
            for (ServerObject* p : livePlayers(w))
                if (p->playerData && p->playerData->questState != 0 && p->playerData->warpMark != 0) {
                    returnFromWarp(fight, *p);
                    queueInformText(w, p->id,
                                    players <= 1 ? "Gauntlet.c:WarpRestrictedSolo" : "Gauntlet.c:WarpRestrictedMulti");
                }
    }
    expireVacatedSlots(fight);
}

void setWarpGates(Fight& fight, bool on) {
    World& w = fight.world;
    if (w.warpOpen && !on) {
        for (ServerObject* p : livePlayers(w))
            if (p->playerData && p->playerData->questState != 0 && p->playerData->warpMark != 0)
                returnFromWarp(fight, *p);
        for (auto& [id, o] : w.objects)
            if (o.holderId == 0 && o.hasClass(EXIT) && (o.subclasses & kQuestWarpExit) &&
                !(o.subclasses & kQuestExit)) {
                o.flags &= ~object_flag::ENABLED;
                o.resendMask = -1;
            }
    }
    w.warpOpen = on ? 1 : 0;
}

void returnFromWarp(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (!player.playerData || player.playerData->warpMark == 0)
        return;
    const ServerObject* gate = w.objectById(player.playerData->warpMark);
    backIntoPlay(fight, player);
    stopWatching(fight, player);
    player.playerData->watchedId = 0;
    player.playerData->warpMark = 0;
    const float x = gate && !gate->deleted ? gate->exitPointX : player.x;
    const float y = gate && !gate->deleted ? gate->exitPointY : player.y;
    w.teleportObject(player, fight.frame, x, y);
    w.playSound(312, player);
    w.queuePointMessage(0x81, x, y);
}

void soulGateCollide(Fight& fight, ServerObject& gate, ServerObject* other) {
    World& w = fight.world;
    if (!(w.flags & world_flag::Quest) || !other || !other->hasClass(PLAYER) || !other->playerData)
        return;
    setWarpGates(fight, false);
    bool anyGate = false;
    for (ServerObject* p : counted(w))
        anyGate = anyGate || (p->playerData->questState == 1 && p->playerData->soulGate != 0);
    if (!anyGate)
        w.questRun.soulGateClock = fight.frame;
    PlayerData& pd = *other->playerData;
    if (pd.soulGate != gate.id || fight.frame - gate.lastTouchFrame > 30) {
        w.playSound(1005, gate);
        w.queuePointMessage(0x82, gate.x, gate.y);
        queueInformText(w, other->id, "objcoll.c:SoulGateCollide");
    }
    pd.soulGate = gate.id;
    gate.lastTouchFrame = fight.frame;
}

std::optional<std::pair<float, float>> soulGateRespawnPoint(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    const ServerObject* best = nullptr;
    for (ServerObject* p : livePlayers(w)) {
        if (!p->playerData || p->playerData->soulGate == 0)
            continue;
        const ServerObject* gate = w.objectById(p->playerData->soulGate);
        if (gate && !gate->deleted && gate->lastTouchFrame != 0 &&
            (!best || gate->lastTouchFrame > best->lastTouchFrame))
            best = gate;
    }
    if (!best || !player.playerData)
        return std::nullopt;
    player.playerData->soulGate = best->id;
    const RayPoint at = w.clearPointNear(fight.rng, best->x, best->y, 60);
    return std::pair{at.x, at.y};
}

void joinQuest(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    std::vector<std::uint8_t> m{0xF0, 0x01};
    putU16(m, static_cast<std::uint16_t>(player.id));
    queueBroadcast(w, std::move(m));
    resetQuestTallies(w, player);
    if (player.playerData)
        clearSlotCaches(w, player.playerData->slot & 31);
}

void announceQuestStage(Fight& fight) {
    World& w = fight.world;
    QuestState& q = w.questRun;
    auto save = [&](ServerObject& p) {
        if (!p.playerData->loading && q.savePlayer && q.characterSaving)
            q.savePlayer(w, p);
    };
    if (!q.briefings) {
        if (w.questStage != 1)
            for (ServerObject* p : w.playersBySlot())
                if (takesPart(*p))
                    save(*p);
        q.warped = 0;
        queueBroadcast(w, {0xE4, 0x01, 0x01});
    } else if (w.questStage == 1) {
        queueBroadcast(w, briefingMessage(w, 14, false));
    } else if (q.warped) {
        queueBroadcast(w, briefingMessage(w, 13, true));
        q.warped = 0;
    } else {
        for (ServerObject* p : w.playersBySlot())
            if (takesPart(*p)) {
                save(*p);
                w.queueMessage(levelWonMessage(w, *p), 1, p->id);
            }
        queueBroadcast(w, briefingMessage(w, 13, false));
    }
    resetAllTallies(w);
}

void clearSlotCaches(World& w, std::uint8_t slot) {
    for (ServerObject* p : w.playersHeld())
        if (p->playerData)
            for (std::size_t i = 0; i < 3; ++i)
                p->playerData->perClient[32 * i + (slot & 31)] = 0;
}

void expireVacatedSlots(Fight& fight) {
    World& w = fight.world;
    std::array<const ServerObject*, 32> occupant{};
    for (auto& [id, o] : w.objects)
        if (o.hasClass(PLAYER) && o.playerData && !o.destroyed() && !o.deleted) {
            const std::size_t s = o.playerData->slot & 31;
            if (!occupant[s])
                occupant[s] = &o;
        }
    for (std::uint8_t s = 0; s < 32; ++s) {
        std::uint32_t& stamp = w.questRun.slotStamps[s];
        if (occupant[s] && occupant[s]->playerData->questState == 1) {
            stamp = 0;
        } else if (stamp != 0 && fight.frame - stamp > 900) {
            clearSlotCaches(w, s);
            stamp = 0;
        }
    }
}

std::vector<std::uint8_t> briefingMessage(World& w, std::uint8_t subCode, bool warped) {
    std::vector<std::uint8_t> m(69, 0);
    m[0] = 0xF0;
    m[1] = subCode;
    putU16At(m, 2, w.questStage);
    m[4] = static_cast<std::uint8_t>((warped ? 1 : 0) | (w.questRun.bossesOn ? 2 : 0));
    putText(m, 5, w.questPicture);
    putText(m, 37, w.questIntro);
    return m;
}

std::vector<std::uint8_t> levelWonMessage(World& w, const ServerObject& recipient) {
    std::vector<std::uint8_t> m(90, 0);
    m[0] = 0xF0;
    m[1] = 0x0C;
    putU16At(m, 2, w.questStage);
    std::size_t at = 6, entries = 0;
    for (ServerObject* p : w.playersBySlot()) {
        if (!takesPart(*p) || entries == 6)
            continue;
        const PlayerData::QuestTallies& t = p->playerData->questTallies;
        putU16At(m, at, p->id);
        putU16At(m, at + 2, t.tenPoint);
        putU16At(m, at + 4, t.secrets);
        putU16At(m, at + 6, t.previousSecrets);
        putU16At(m, at + 8, t.kills);
        putU32At(m, at + 10, questScore(w, *p));
        at += 14;
        ++entries;
    }
    if (entries > 0 && recipient.playerData)
        putU16At(m, 4, recipient.playerData->questTallies.stage);
    return m;
}

std::uint32_t questScore(World& w, const ServerObject& player) {
    if (!takesPart(player))
        return 0;
    constexpr std::uint32_t kMax = 999'999'999;
    auto individual = [](const PlayerData::QuestTallies& t) {
        return (35.0 * t.secrets + 10.0 * t.tenPoint + 0.1 * t.kills) * stagePower(t.stage);
    };
    const std::int32_t own = asInt(static_cast<float>(individual(player.playerData->questTallies)));
    auto bounded = [&](double v) -> std::uint32_t {
        const std::int32_t i = asInt(v);
        return i < 0 || static_cast<std::uint32_t>(i) > kMax ? kMax : static_cast<std::uint32_t>(i);
    };
    if (questPlayerCount(w) == 1)
        return bounded(own);
    std::uint32_t best = 0;
    double secrets = 0, tenPoint = 0;
    std::uint32_t lastStage = 0;
    for (ServerObject* p : w.playersBySlot()) {
        if (p->destroyed())
            continue;
        const PlayerData::QuestTallies& t = p->playerData->questTallies;
        best = std::max(
            best, static_cast<std::uint32_t>(asInt((35.0 * t.secrets + 10.0 * t.tenPoint) * stagePower(t.stage))));
        secrets += t.secrets;
        tenPoint += t.tenPoint;
        lastStage = t.stage;
    }
    const double total = (35.0 * secrets + 10.0 * tenPoint) * stagePower(lastStage);
    const float share = best == 0 ? 1.0f : static_cast<float>(total / best);
    return bounded(static_cast<double>(share) * static_cast<std::uint32_t>(own));
}

} // namespace qor::server
