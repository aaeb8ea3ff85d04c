// Scores, the timer, the score limit and the end of a game.

#include "server/host/game_rules.h"
#include "server/host/quest_exits.h"

#include "server/host/kills.h"
#include "server/host/teams.h"

#include "server/world/world.h"

#include <climits>

namespace qor::server {

namespace {

constexpr std::uint8_t kReportLesson = 0x4E;
constexpr std::uint8_t kTimerStatus = 0xD3;

bool hasPlayer(const ServerObject& o) {
    return o.playerData && !o.destroyed();
}

bool playing(const ServerObject& o) {
    return hasPlayer(o) && !(o.playerData->stateFlags & 0x1);
}

std::int32_t scoreOf(const ServerObject& o) {
    return static_cast<std::int32_t>(o.playerData->scores[0]);
}

std::int32_t deathsOf(const ServerObject& o) {
    return static_cast<std::int32_t>(o.playerData->deaths);
}

} // namespace

std::uint32_t modeIndex(std::uint32_t flags) {
    switch (flags & world_flag::ModeMask) {
        case 0x400:
            return 1;
        case 0x20:
            return 2;
        case 0x10:
            return 3;
        case 0x40:
            return 4;
        case 0x1000:
            return 5;
        default:
            return 0;
    }
}

std::uint32_t timeLimit(const World& world) {
    return world.limitsOff ? 0 : world.timeLimits[modeIndex(world.flags)];
}

std::uint32_t scoreLimit(const World& world) {
    return world.limitsOff ? 0 : world.scoreLimits[modeIndex(world.flags)];
}

void addPlayerScore(ServerObject& player, std::int32_t amount) {
    if (player.playerData)
        player.playerData->scores[0] = static_cast<std::uint32_t>(scoreOf(player) + amount);
}

void reportLessons(World& world, const ServerObject& player) {
    if (!player.playerData)
        return;
    std::vector<std::uint8_t> m{kReportLesson};
    putU16(m, static_cast<std::uint16_t>(player.id));
    putU32(m, player.playerData->scores[0]);
    putU32(m, player.playerData->deaths);
    queueBroadcast(world, std::move(m));
}

std::vector<std::uint8_t> timerStatusMessage(const World& world, std::uint32_t frame) {
    std::vector<std::uint8_t> m{kTimerStatus};
    putU32(m, world.timerState);
    // Once the end frame has passed nothing is left, not a wrapped count.
    const std::uint64_t end = world.timeLimitEnd, now = frame;
    putU32(m, end > now ? static_cast<std::uint32_t>((end * 1000 - now * 1000) / 30) : 0);
    putU32(m, frame);
    return m;
}

void sendTimerStatus(World& world, std::uint8_t state, std::uint32_t frame) {
    world.timerState = state;
    queueBroadcast(world, timerStatusMessage(world, frame));
}

void startTimer(World& world, std::uint32_t frame) {
    world.timeLimitEnd = frame + timeLimit(world) * 1800;
    sendTimerStatus(world, 1, frame);
}

void maybeStartTimer(World& world, std::uint32_t frame) {
    if ((world.flags & world_flag::ChatMap) || world.timerState != 0 || world.limitsOff || timeLimit(world) == 0 ||
        !severalSidesInPlay(world))
        return;
    startTimer(world, frame);
}

void sendWinner(World& world, std::uint8_t opcode, std::uint16_t code, std::uint8_t how, std::uint32_t frame) {
    std::vector<std::uint8_t> m{opcode};
    putU16(m, code);
    m.push_back(how);
    putU32(m, frame);
    queueBroadcast(world, std::move(m));
}

bool severalSidesInPlay(World& world) {
    if (world.teamRules & 0x4) {
        int teams = 0;
        for (const Team& t : world.teams) {
            if (!t.active)
                continue;
            for (std::uint32_t id : t.members)
                if (const ServerObject* o = world.objectById(id); o && inPlay(*o) && o->team == t.id) {
                    ++teams;
                    break;
                }
        }
        return teams >= 2;
    }
    int players = 0;
    for (const ServerObject* o : world.playersHeld())
        if (inPlay(*o) && ++players >= 2)
            return true;
    return false;
}

std::uint32_t sidesInPlay(World& world) {
    if (world.teamRules & 0x4) {
        for (const ServerObject* o : world.playersHeld())
            if (o->playerData && !(o->playerData->stateFlags & 0x1))
                return static_cast<std::uint32_t>(teamCount(world));
        return 0;
    }
    std::uint32_t n = 0;
    for (const ServerObject* o : world.playersHeld())
        if (o->playerData && !(o->playerData->stateFlags & 0x1))
            ++n;
    return n;
}

void checkScoreLimit(Fight& fight) {
    World& w = fight.world;
    if (w.limitsOff || (w.flags & world_flag::Intermission))
        return;
    const std::uint32_t limit = scoreLimit(w);
    if (limit == 0)
        return;
    if (modeIndex(w.flags) == 1) {
        // One side left with lives wins.
        const ServerObject* lone = nullptr;
        std::uint8_t side = 0;
        bool seen = false;
        for (const ServerObject* o : w.playersHeld()) {
            if (!playing(*o) || o->playerData->deaths >= limit)
                continue;
            if (!seen) {
                seen = true;
                side = o->team;
                lone = o;
            } else if (side == 0 || o->team != side) {
                return;
            }
        }
        if (!severalSidesInPlay(w))
            return;
        w.flags |= world_flag::Intermission;
        if (seen && side != 0)
            sendWinner(w, kDeathmatchTeamWinner, side, 0, fight.frame);
        else
            sendWinner(w, kDeathmatchWinner, lone ? lone->networkNumber() : 0, 0, fight.frame);
        return;
    }
    if (w.flags & world_flag::CoopTeams)
        return;
    for (const Team& t : w.teams)
        if (t.active && t.score >= static_cast<std::int32_t>(limit)) {
            w.flags |= world_flag::Intermission;
            sendWinner(w, kDeathmatchTeamWinner, t.id, 0, fight.frame);
            return;
        }
    for (const ServerObject* o : w.playersHeld())
        if (playing(*o) && scoreOf(*o) >= static_cast<std::int32_t>(limit)) {
            w.flags |= world_flag::Intermission;
            sendWinner(w, kDeathmatchWinner, o->networkNumber(), 0, fight.frame);
            return;
        }
}

void endGameByScore(Fight& fight) {
    World& w = fight.world;
    if (w.flags & (world_flag::CaptureTheFlag | world_flag::Flagball)) {
        const Team* best = nullptr;
        std::int32_t bestScore = -1;
        bool tie = false;
        for (const Team& t : w.teams) {
            if (!t.active || t.score < bestScore)
                continue;
            tie = best && t.score == bestScore;
            best = &t;
            bestScore = t.score;
        }
        w.flags |= world_flag::Intermission;
        const std::uint16_t id = (best && !tie) ? best->id : 0;
        if (w.flags & world_flag::Flagball)
            sendWinner(w, kFlagBallWinner, id, 0, fight.frame);
        else
            sendWinner(w, kFlagWinner, (best && !tie) ? id : 0xFFFF, 1, fight.frame);
    } else if (w.flags & 0x510) {
        const bool lowerWins = (w.flags & world_flag::Elimination) != 0;
        auto better = [&](std::int32_t a, std::int32_t b) { return lowerWins ? a <= b : a >= b; };
        std::int64_t best = lowerWins ? INT_MAX : INT_MIN;
        const Team* bestTeam = nullptr;
        const ServerObject* bestPlayer = nullptr;
        bool tie = false, any = false;
        auto offer = [&](std::int32_t value, const Team* team, const ServerObject* player) {
            if (!better(value, static_cast<std::int32_t>(best)))
                return;
            tie = any && value == best;
            any = true;
            best = value;
            bestTeam = team;
            bestPlayer = player;
        };
        for (const Team& t : w.teams)
            if (t.active)
                offer(t.score, &t, nullptr);
        for (const ServerObject* o : w.playersHeld())
            if (playing(*o) && o->team == 0)
                offer(lowerWins ? deathsOf(*o) : scoreOf(*o), nullptr, o);
        w.flags |= world_flag::Intermission;
        if (tie)
            sendWinner(w, kDeathmatchTeamWinner, 0, 1, fight.frame);
        else if (bestPlayer)
            sendWinner(w, kDeathmatchWinner, bestPlayer->networkNumber(), 1, fight.frame);
        else if (bestTeam)
            sendWinner(w, kDeathmatchTeamWinner, bestTeam->id, 1, fight.frame);
    } else {
        w.flags |= world_flag::Intermission;
    }
    sendTimerStatus(w, 0, fight.frame);
}

void timerFrame(Fight& fight) {
    World& w = fight.world;
    // A quest's timer is its exit countdown, whatever the time limit says.
    if (w.flags & world_flag::Quest) {
        if (w.timerState == 1 && w.timeLimitEnd < fight.frame)
            questTimeUp(fight);
        return;
    }
    if (!((!w.limitsOff && timeLimit(w) != 0) || w.countdownRunning))
        return;
    if (w.timerState != 1 || !(w.timeLimitEnd < fight.frame))
        return;
    if (!w.countdownRunning) {
        endGameByScore(fight);
    } else {
        // The countdown ran out: the game goes on in sudden death.
        w.countdownRunning = 0;
        startSuddenDeath(fight);
    }
}

void resetRound(Fight& fight) {
    World& w = fight.world;
    if (severalSidesInPlay(w))
        return;
    sendTimerStatus(w, 0, fight.frame);
    for (ServerObject* o : w.playersHeld()) {
        if (!o->playerData)
            continue;
        o->playerData->scores[0] = 0;
        o->playerData->deaths = 0;
        reportLessons(w, *o);
    }
    resetTeamScores(w);
    resetSuddenDeath(fight);
}

} // namespace qor::server
