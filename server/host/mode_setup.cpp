// The mode choice at a map start.

#include "server/host/mode_setup.h"
#include "server/host/spell_grants.h"

#include "server/host/crowns.h"
#include "server/host/flags_ball.h"
#include "server/host/game_rules.h"
#include "server/host/respawn.h"
#include "server/host/teams.h"

#include "server/world/world.h"

namespace qor::server {

namespace {

constexpr std::uint32_t kMapSolo = 0x1, kMapQuest = 0x2, kMapChat = 0x80000000u;
constexpr std::uint32_t kNoDealing = 0x8000;

void setMode(World& w, std::uint32_t bits) {
    w.flags = (w.flags & ~world_flag::ModeMask) | bits;
}

std::uint32_t countFlags(World& w) {
    std::uint32_t n = 0;
    for (auto& [id, o] : w.objects)
        if (o.hasClass(object_class::FLAG) && !o.destroyed() && !o.deleted) {
            ++n;
            // A flag's home is where the map put it.
            if (o.flagData && o.flagData->homeX == 0 && o.flagData->homeY == 0) {
                o.flagData->homeX = o.x;
                o.flagData->homeY = o.y;
            }
        }
    w.modeState.flagCount = n;
    return n;
}

void removeCrowns(World& w) {
    for (auto& [id, o] : w.objects)
        if (isCrown(o) && !o.deleted) {
            w.deleteObject(o);
            removeRespawnEntry(w, o.id);
        }
}

void setUpCaptureTheFlag(Fight& f) {
    World& w = f.world;
    const std::uint32_t flags = countFlags(w);
    if (!(w.flags & kNoDealing))
        autoAssignTeams(f);
    if (flags != 0)
        setMode(w, world_flag::CaptureTheFlag);
}

void setUpFlagBall(Fight& f) {
    World& w = f.world;
    if (countFlags(w) == 0 || !resetBall(f, nullptr))
        return;
    setMode(w, world_flag::Flagball);
}

void setUpElimination(World& w) {
    if (!(w.flags & world_flag::Elimination))
        w.autoRespawn = 1;
    setMode(w, world_flag::Elimination);
}

// Sets up the mode of a request that holds at least one mode the map offers.
void setUpRequested(Fight& f, std::uint32_t r) {
    World& w = f.world;
    if (r & world_flag::KingOfTheRealm) {
        if (r & world_flag::CaptureTheFlag)
            setUpCaptureTheFlag(f);
        else if (r & world_flag::Flagball)
            setUpFlagBall(f);
        else
            setUpKingOfTheRealm(f);
        return;
    }
    removeCrowns(w);
    if (r & world_flag::CaptureTheFlag)
        setUpCaptureTheFlag(f);
    else if (r & world_flag::Flagball)
        setUpFlagBall(f);
    else if (r & world_flag::Elimination)
        setUpElimination(w);
    else
        setMode(w, world_flag::Deathmatch);
}

std::uint32_t arenaBits(std::uint32_t m) {
    std::uint32_t bits = 0;
    if (m & 0x4)
        bits |= world_flag::Deathmatch;
    if (m & 0x20)
        bits |= world_flag::Elimination;
    if (m & 0x8)
        bits |= world_flag::CaptureTheFlag;
    if (m & 0x10)
        bits |= world_flag::KingOfTheRealm;
    if (m & 0x40)
        bits |= world_flag::Flagball;
    return bits;
}

void chatPath(Fight& f) {
    World& w = f.world;
    sendTimerStatus(w, 0, f.frame);
    setMode(w, world_flag::ChatMap);
    if (teamCount(w) == 0)
        return;
    for (auto& [id, o] : w.objects)
        if (o.hasClass(object_class::FLAG) && o.team != 0)
            if (Team* t = findTeam(w, o.team))
                t->flagId = o.id;
    if (!(w.teamRules & 0x2) && !(w.flags & kNoDealing))
        switchTeamFlags(w, true);
}

} // namespace

void setUpMode(Fight& fight, std::uint32_t mapFlags, std::uint32_t requested) {
    World& w = fight.world;
    if (w.flags & world_flag::Elimination)
        w.autoRespawn = 0;
    if ((mapFlags & kMapChat) && (w.flags & world_flag::Quest)) {
        restoreStatMultipliers(w, true);
        removeAllTeams(w, true);
    }
    if (mapFlags & kMapSolo) {
        setMode(w, 0);
        w.setUpCoop(fight.rng, fight.frame);
        w.flags |= world_flag::Solo;
        return;
    }
    if (mapFlags & kMapQuest) {
        const bool afterChat = (w.flags & world_flag::ChatMap) != 0;
        setMode(w, world_flag::Quest);
        if (afterChat)
            startQuestGame(fight);
        return;
    }
    if (mapFlags & kMapChat) {
        chatPath(fight);
        return;
    }
    const std::uint32_t offered = arenaBits(mapFlags);
    if (offered & requested) {
        w.modeState.effectiveRequest = requested;
        setUpRequested(fight, requested);
        return;
    }
    std::uint32_t r = requested & 0xE80F;
    if (offered & world_flag::Deathmatch)
        r |= world_flag::Deathmatch;
    else if (offered & world_flag::Elimination)
        r |= world_flag::Elimination;
    else if (offered & world_flag::CaptureTheFlag)
        r |= world_flag::CaptureTheFlag;
    else if (offered & world_flag::KingOfTheRealm)
        r |= world_flag::KingOfTheRealm;
    else if (offered & world_flag::Flagball)
        r |= world_flag::Flagball;
    else
        r |= world_flag::ChatMap;
    w.modeState.effectiveRequest = r;
    setUpRequested(fight, r);
}

} // namespace qor::server
