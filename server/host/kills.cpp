// Kill scoring, elimination's lives and late joiners, and sudden death.

#include "server/host/kills.h"

#include "server/host/crowns.h"
#include "server/host/game_numbers.h"
#include "server/host/game_rules.h"
#include "server/host/teams.h"

#include "server/combat/damage.h"
#include "server/players/awards.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

namespace qor::server {

namespace {

constexpr std::uint32_t kRoundGrace = 600; // frames anyone may join a round
constexpr std::uint32_t kMayNotRejoin = 0x100;
constexpr std::uint8_t kInform = 0xA9;
constexpr std::uint8_t kWhiteFlash = 0x9A;

bool isPlayerUnit(const ServerObject* o) {
    return o && o->hasClass(object_class::PLAYER) && o->playerData;
}

Team* teamOf(World& w, const ServerObject* o) {
    return o && o->team != 0 ? findTeam(w, o->team) : nullptr;
}

void changeScore(World& w, ServerObject& player, std::int32_t amount) {
    addPlayerScore(player, amount);
    reportLessons(w, player);
}

void changeTeam(World& w, Team* team, std::int32_t amount) {
    if (team)
        setTeamScore(w, *team, team->score + amount);
}

bool roundGraceOver(const World& w, std::uint32_t frame) {
    return frame - w.modeState.roundStart > kRoundGrace;
}

bool anyDeath(World& w) {
    for (const ServerObject* o : w.playersHeld())
        if (o->playerData && o->playerData->deaths != 0)
            return true;
    return false;
}

void deathmatchKill(Fight& f, ServerObject& victim, ServerObject* killer, ServerObject* assistant) {
    World& w = f.world;
    Team* V = teamOf(w, &victim);
    Team* K = teamOf(w, killer);
    if (killer == &victim || (!killer && !assistant)) {
        addPlayerScore(victim, -1);
        reportLessons(w, victim);
        changeTeam(w, V, -1);
        return;
    }
    if (killer) {
        if (isPlayerUnit(killer)) {
            if (K) {
                const std::int32_t n = K == V ? -1 : 1;
                addPlayerScore(*killer, n);
                changeTeam(w, K, n);
            } else {
                addPlayerScore(*killer, 1);
            }
            reportLessons(w, *killer);
        }
        addDeath(f, victim);
        reportLessons(w, victim);
    } else {
        addDeath(f, victim);
        reportLessons(w, victim);
    }
    if (!assistant)
        return;
    Team* A = teamOf(w, assistant);
    if (K && K == A)
        return;
    if (A) {
        if (A == V)
            return;
        changeScore(w, *assistant, 1);
        changeTeam(w, A, 1);
    } else {
        changeScore(w, *assistant, 1);
    }
}

void kingOfTheRealmKill(Fight& f, ServerObject& victim, ServerObject* killer) {
    World& w = f.world;
    if (!isPlayerUnit(killer))
        return;
    Team* V = teamOf(w, &victim);
    Team* K = teamOf(w, killer);
    const bool killerKing = isKing(w, *killer);
    const bool victimKing = isKing(w, victim);
    if (killer == &victim || (K && K == V)) {
        if (killerKing) {
            changeScore(w, *killer, -1);
            changeTeam(w, K, -1);
        }
    } else if (K) {
        std::int32_t points = 0;
        if (killerKing)
            points = gameInteger(w, victimKing ? "KotRKingKillsKingPoints" : "KotRKingKillsPawnPoints");
        else if (victimKing)
            points = gameInteger(w, "KotRPawnKillsKingPoints");
        changeTeam(w, K, points);
        reportLessons(w, *killer);
    } else {
        std::int32_t points = 0;
        if (killerKing)
            points = gameInteger(w, "KotRKingKillsPawnPoints");
        else if (victimKing)
            points = gameInteger(w, "KotRPawnKillsKingPoints");
        changeScore(w, *killer, points);
        if (!(w.teamRules & 0x4) && victimKing)
            kingKilled(f, victim, killer);
    }
    addDeath(f, victim);
    reportLessons(w, victim);
}

void eliminationKill(Fight& f, ServerObject& victim, ServerObject* killer) {
    World& w = f.world;
    Team* V = teamOf(w, &victim);
    if (!killer) {
        addDeath(f, victim);
        reportLessons(w, victim);
        changeTeam(w, V, 1);
        return;
    }
    if (killer == &victim) {
        addPlayerScore(victim, -1);
    } else if (isPlayerUnit(killer)) {
        Team* K = teamOf(w, killer);
        changeScore(w, *killer, K && K == V ? -1 : 1);
    }
    addDeath(f, victim);
    reportLessons(w, victim);
    changeTeam(w, V, 1);
}

} // namespace

bool isKing(World& world, const ServerObject& player) {
    for (std::uint32_t id : player.inventory)
        if (const ServerObject* o = world.objectById(id); o && o->typeAtom && atomIs(o->typeAtom, "Crown"))
            return true;
    return false;
}

void scoreKill(Fight& fight, ServerObject& victim, ServerObject* killer, ServerObject* assistant) {
    World& w = fight.world;
    if (!severalSidesInPlay(w) || w.editHold)
        return;
    if (w.flags & world_flag::Deathmatch)
        deathmatchKill(fight, victim, killer, assistant);
    else if (w.flags & world_flag::KingOfTheRealm)
        kingOfTheRealmKill(fight, victim, killer);
    else if (w.flags & world_flag::Elimination)
        eliminationKill(fight, victim, killer);
}

void addDeath(Fight& fight, ServerObject& player) {
    World& w = fight.world;
    if (!player.playerData)
        return;
    ++player.playerData->deaths;
    if (!(w.flags & world_flag::Elimination))
        return;
    ModeState& m = w.modeState;
    if (roundGraceOver(w, fight.frame) && !m.lateJoinersMarked) {
        markLateJoiners(fight);
        m.lateJoinersMarked = 1;
    }
    if (!(w.flags & world_flag::SuddenDeath) && !w.countdownRunning && roundGraceOver(w, fight.frame))
        checkSuddenDeath(fight);
}

bool outOfLives(const World& world, const ServerObject& player) {
    const std::uint32_t limit = world.lifeLimit();
    return (world.flags & world_flag::Elimination) && limit != 0 && player.playerData &&
           player.playerData->deaths >= limit;
}

bool lateJoinAllowed(World& world, std::uint32_t frame) {
    if (!(world.flags & world_flag::Elimination) || (world.flags & world_flag::ChatMap))
        return true;
    if (anyDeath(world))
        return !roundGraceOver(world, frame);
    return true;
}

void markLateJoiners(Fight& fight) {
    for (ServerObject* o : fight.world.playersHeld())
        if (o->playerData && (o->playerData->stateFlags & 0x1))
            fight.world.setPlayerFlags(*o, kMayNotRejoin, true);
}

void eliminationFrame(Fight& fight) {
    World& w = fight.world;
    if (!(w.flags & world_flag::Elimination) || (w.flags & world_flag::Intermission))
        return;
    ModeState& m = w.modeState;
    if (!roundGraceOver(w, fight.frame)) {
        m.lateJoinersChecked = 0;
    } else if (!m.lateJoinersChecked) {
        if (!lateJoinAllowed(w, fight.frame))
            markLateJoiners(fight);
        m.lateJoinersChecked = 1;
    }
    if (!(w.flags & world_flag::SuddenDeath) && !w.countdownRunning && roundGraceOver(w, fight.frame) && anyDeath(w))
        checkSuddenDeath(fight);
}

void checkSuddenDeath(Fight& fight) {
    World& w = fight.world;
    const std::int64_t threshold = w.modeState.suddenDeathThreshold;
    if (w.teamRules & 0x4) {
        if (static_cast<std::int64_t>(teamCount(w)) >= threshold)
            return;
        bool lastOne = false;
        for (const Team& t : w.teams) {
            if (!t.active)
                continue;
            std::size_t n = 0;
            for (std::uint32_t id : t.members)
                if (const ServerObject* o = w.objectById(id);
                    o && o->playerData && !o->destroyed() && !(o->playerData->stateFlags & 0x1))
                    ++n;
            if (n == 1) {
                lastOne = true;
                break;
            }
        }
        if (!lastOne)
            return;
    } else if (static_cast<std::int64_t>(sidesInPlay(w)) >= threshold) {
        return;
    }
    w.timeLimitEnd = fight.frame + gameSecondsAsFrames(w, "SuddenDeathCountdown");
    sendTimerStatus(w, 1, fight.frame);
    queueBroadcast(w, informStringMessage("Settings.c:SuddenDeathImminent", 0));
    w.countdownRunning = 1;
}

void startSuddenDeath(Fight& fight) {
    World& w = fight.world;
    w.flags |= world_flag::SuddenDeath;
    for (ServerObject* o : w.playersHeld()) {
        if (!o->playerData || !o->hasClass(object_class::PLAYER))
            continue;
        const auto cut = [](float v) { return static_cast<std::uint16_t>(qor::floatToInt32(v)); };
        const std::uint16_t x = cut(o->playerData->viewX), y = cut(o->playerData->viewY);
        w.queueForPlayer(*o, {kWhiteFlash, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
                              static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8)});
        w.playSoundNamedAt("DodarizTaunt", 2, o->networkNumber(), o->x, o->y);
    }
    sendTimerStatus(w, 0, fight.frame);
}

void suddenDeathDrain(Fight& fight, ServerObject& player) {
    if (player.hasFlag(object_flag::DEAD) || player.maxHealth == 0 || player.health == 0)
        return;
    const std::int64_t life = static_cast<std::int64_t>(fight.world.modeState.suddenDeathLifeTime) * 30;
    const std::int64_t most = player.maxHealth;
    if (life < most)
        return;
    if (fight.frame % static_cast<std::uint32_t>(life / most) == 0)
        fight.world.applyDamage(fight, player, nullptr, nullptr, 1, damage_type::DRAIN);
}

void resetSuddenDeath(Fight& fight) {
    World& w = fight.world;
    ModeState& m = w.modeState;
    m.lateJoinersMarked = 0;
    m.roundStart = fight.frame;
    m.suddenDeathThreshold = gameCount(w, "SuddenDeathPlayerThreshold");
    m.suddenDeathLifeTime = gameCount(w, "SuddenDeathLifeTime");
    for (ServerObject* o : w.playersHeld())
        if (o->playerData && (o->playerData->stateFlags & kMayNotRejoin))
            w.setPlayerFlags(*o, kMayNotRejoin, false);
    w.flags &= ~world_flag::SuddenDeath;
    w.countdownRunning = 0;
}

void checkLastSide(Fight& fight) {
    if ((fight.world.flags & world_flag::Elimination) && sidesInPlay(fight.world) == 1)
        endGameByScore(fight);
}

std::vector<std::uint8_t> killMessage(std::uint16_t killer, std::uint16_t assistant, std::uint16_t victim,
                                      std::uint16_t kind, std::uint8_t byKind) {
    std::vector<std::uint8_t> m{kInform, 14};
    putU16(m, killer);
    putU16(m, assistant);
    putU16(m, victim);
    putU16(m, kind);
    m.push_back(byKind);
    return m;
}

} // namespace qor::server
