// The world's team and mode calls, answered by the host's rules.

#include "server/host/host_rules.h"

#include "server/host/crowns.h"
#include "server/host/flags_ball.h"
#include "server/host/game_rules.h"
#include "server/host/kills.h"
#include "server/host/mode_setup.h"
#include "server/host/observers.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_lives.h"
#include "server/host/quest_stages.h"
#include "server/host/respawn.h"
#include "server/host/spell_grants.h"
#include "server/host/teams.h"

#include "server/world/world.h"

#include <algorithm>

namespace qor::server {

void HostTeamRules::resetRound(Fight& fight) {
    qor::server::resetRound(fight);
}

void HostTeamRules::checkGameEnd(Fight& fight) {
    timerFrame(fight);
}

void HostTeamRules::assignNearestTeams(Fight& fight) {
    joinNearestTeams(fight);
}

void HostTeamRules::observerFrame(Fight& fight, ServerObject& player) {
    observerInput(fight, player);
}

void HostTeamRules::leaveTeam(World& world, ServerObject& object) {
    qor::server::leaveTeam(world, object);
}

void HostTeamRules::backIntoPlay(Fight& fight, ServerObject& player) {
    qor::server::backIntoPlay(fight, player);
}

std::uint8_t HostTeamRules::activeTeamSlot(World& world, std::uint8_t team) {
    for (std::size_t i = 0; i < world.teams.size(); ++i)
        if (world.teams[i].active && world.teams[i].id == team)
            return static_cast<std::uint8_t>(i + 1);
    return 0;
}

void HostTeamRules::startWatching(Fight& fight, ServerObject& player, ServerObject& object) {
    watch(fight, player, object);
}

void HostTeamRules::joinTeam(Fight& fight, std::uint8_t team, ServerObject& unit) {
    qor::server::joinTeam(fight.world, team, unit, false, false, fight.rng, fight.frame);
}

void HostTeamRules::stopWatching(Fight& fight, ServerObject& player) {
    qor::server::stopWatching(fight, player);
}

void HostTeamRules::reportLessons(Fight& fight, ServerObject& player) {
    qor::server::reportLessons(fight.world, player);
}

void HostTeamRules::changeTeamScore(Fight& fight, ServerObject& player, std::int32_t amount) {
    if (Team* t = findTeam(fight.world, player.team); t && memberOfTeam(fight.world, player, player.team))
        setTeamScore(fight.world, *t, t->score + amount);
}

void HostTeamRules::carryTeams(World& old, World& next, const IdMap& ids) {
    qor::server::carryTeams(old, next, ids);
}

std::uint32_t HostTeamRules::teamBaseObject(World& world, const ServerObject& player) {
    const Team* t = findTeam(world, player.team);
    return t ? t->flagId : 0;
}

bool HostTeamRules::anyTeam(World& world) {
    return teamCount(world) != 0;
}

void HostTeamRules::joinMapTeams(Fight& fight, std::uint32_t mapFlags) {
    rebuildTeams(fight.world, mapFlags, fight.rng, fight.frame);
}

void HostTeamRules::sendTimerStatus(Fight& fight) {
    qor::server::sendTimerStatus(fight.world, fight.world.timerState, fight.frame);
}

void HostTeamRules::resetTeamScores(Fight& fight) {
    qor::server::resetTeamScores(fight.world);
}

void HostTeamRules::assignSmallestTeam(Fight& fight, ServerObject& player) {
    qor::server::assignSmallestTeam(fight, player);
}

void HostTeamRules::scoreKill(Fight& fight, ServerObject& victim, ServerObject* killer, ServerObject* assist) {
    qor::server::scoreKill(fight, victim, killer, assist);
}

void HostTeamRules::addDeath(Fight& fight, ServerObject& player) {
    qor::server::addDeath(fight, player);
}

void HostTeamRules::killFeedMessage(Fight& fight, std::uint32_t killer, std::uint32_t assist, std::uint32_t victim,
                                    std::uint8_t kind, std::uint16_t detail) {
    // The world hands the kind of the last hit first; the message carries the
    // detail (a monster's type or a damage kind) before it.
    queueBroadcast(fight.world, killMessage(static_cast<std::uint16_t>(killer), static_cast<std::uint16_t>(assist),
                                            static_cast<std::uint16_t>(victim), detail, kind));
}

void HostTeamRules::eliminationChecks(Fight& fight) {
    eliminationFrame(fight);
}

void HostTeamRules::suddenDeathDrain(Fight& fight, ServerObject& player) {
    qor::server::suddenDeathDrain(fight, player);
}

void HostTeamRules::readSuddenDeath(Fight& fight) {
    resetSuddenDeath(fight);
}

void HostTeamRules::setUpCoopTeam(Fight& fight, ServerObject* localPlayer) {
    // One team for everybody of a co-operative map, without team damage.
    World& w = fight.world;
    Team* t = findTeam(w, 1);
    if (!t)
        t = addTeam(w, 1);
    if (!t)
        return;
    const std::u16string name = worldText(w, "team.c:COOP");
    t->setName(name.size(), name.data(), 1);
    queueBroadcast(w, teamMessage(w, *t));
    w.teamRules &= ~0x1u;
    if (localPlayer)
        qor::server::joinTeam(w, 1, *localPlayer, false, false, fight.rng, fight.frame);
}

void HostModeRules::modeRulesFrame(Fight& fight) {
    checkScoreLimit(fight);
}

void HostModeRules::crownUpdate(Fight& fight, ServerObject& crown) {
    qor::server::crownUpdate(fight, crown);
}

void HostModeRules::crownTouch(Fight& fight, ServerObject& crown, ServerObject* toucher) {
    crownCollide(fight, crown, toucher);
}

void HostModeRules::dropCrown(Fight& fight, ServerObject& unit, ServerObject& crown, float x, float y) {
    qor::server::dropCrown(fight, unit, crown, x, y);
}

bool HostModeRules::pickUpCrown(Fight& fight, ServerObject& unit, ServerObject& crown) {
    return giveCrown(fight, unit, crown);
}

void HostModeRules::setUpCrowns(Fight& fight) {
    dealCrowns(fight);
}

void HostModeRules::flagTouch(Fight& fight, ServerObject& flag, ServerObject* toucher) {
    flagCollide(fight, flag, toucher);
}

void HostModeRules::flagUpdate(Fight& fight, ServerObject& flag) {
    qor::server::flagUpdate(fight, flag);
}

void HostModeRules::flagDropped(Fight& fight, ServerObject& unit, ServerObject& flag) {
    qor::server::flagDropped(fight, unit, flag);
}

void HostModeRules::ballTouch(Fight& fight, ServerObject& ball, ServerObject* toucher) {
    ballCollide(fight, ball, toucher);
}

void HostModeRules::ballUpdate(Fight& fight, ServerObject& ball) {
    qor::server::ballUpdate(fight, ball);
}

void HostModeRules::ballDie(Fight& fight, ServerObject& ball) {
    resetBall(fight, &ball);
}

void HostModeRules::homeBaseTouch(Fight& fight, ServerObject& base, ServerObject* toucher) {
    homeBaseCollide(fight, base, toucher);
}

void HostModeRules::dropBallOnHit(Fight& fight, ServerObject& target, int amount) {
    ServerObject* attacker = fight.world.owningPlayer(fight.world.objectById(target.referenceId));
    knockBallLoose(fight, attacker, target, amount);
}

bool HostModeRules::throwCarriedBall(Fight& fight, ServerObject& player) {
    return throwBall(fight, player);
}

void HostModeRules::setUpMode(Fight& fight, std::uint32_t mapFlags, std::uint32_t modeWord) {
    qor::server::setUpMode(fight, mapFlags, modeWord);
}

void HostQuestRules::respawnFrame(Fight& fight) {
    qor::server::respawnFrame(fight);
}

void HostQuestRules::makeRespawnRecord(Fight& fight, ServerObject& object) {
    addRespawnEntry(fight.world, object);
}

void HostQuestRules::clearRespawnRecords(World& world) {
    world.modeState.respawn.clear();
}

void HostQuestRules::removeRuleEntry(World& world, std::uint32_t objectId) {
    removeRespawnEntry(world, objectId);
}

void HostQuestRules::outOfLives(Fight& fight, ServerObject& player) {
    eliminate(fight, player);
}

void HostTeamRules::restoreChosenClasses(Fight& fight) {
    qor::server::restoreChosenClasses(fight);
}

void HostQuestRules::questFrame(Fight& fight) {
    qor::server::questFrame(fight);
}

void HostQuestRules::questRescale(Fight& fight) {
    questDifficultyTick(fight);
}

void HostQuestRules::questDeath(Fight& fight, ServerObject& player) {
    questPlayerDied(fight, player);
}

void HostQuestRules::countQuestKill(World&, ServerObject& player) {
    addQuestKill(player);
}

void HostQuestRules::countSecret(World&, ServerObject& player) {
    addQuestSecret(player);
}

void HostQuestRules::questDoorUnlocked(World& world, ServerObject& door) {
    queueClearMarker(world, door);
}

void HostQuestRules::setUpQuest(Fight& fight, std::string_view mapName) {
    startQuestStage(fight, mapName);
}

void HostQuestRules::questLevelStart(Fight& fight) {
    announceQuestStage(fight);
}

void HostQuestRules::questRestart(Fight& fight) {
    startQuestGame(fight);
}

std::optional<std::string> HostQuestRules::questRestartMap(Fight& fight) {
    if (!fight.world.questRun.maps)
        return std::nullopt;
    return fight.world.questRun.maps->pick(fight.rng);
}

void HostQuestRules::ankhTouch(Fight& fight, ServerObject& ankh, ServerObject* toucher) {
    pickUpAnkh(fight, ankh, toucher);
}

void HostQuestRules::soulGateTouch(Fight& fight, ServerObject& gate, ServerObject* toucher) {
    soulGateCollide(fight, gate, toucher);
}

void HostQuestRules::questExit(Fight& fight, ServerObject& exit, ServerObject& player) {
    playerEntersExit(fight, exit, player);
}

void HostQuestRules::requestLevelEnd(World& world, std::uint32_t kind, std::uint32_t id, std::uint32_t value,
                                     std::uint32_t frame) {
    // The world's end of the frame saves under its save name and leaves.
    world.requestLevelEnd(static_cast<std::uint8_t>(std::min<std::uint32_t>(kind, 255)), id, value, frame);
}

bool HostQuestRules::questOver(World&, const ServerObject& player) {
    // A quest player whose last life went has a game-over frame.
    return player.playerData && player.playerData->gameOverFrame != 0;
}

std::uint32_t HostQuestRules::respawnAnchor(World& world, const ServerObject& player) {
    // A quest player comes back at the soul gate the party touched last.
    if (!player.playerData || player.playerData->soulGate == 0)
        return 0;
    const ServerObject* gate = world.objectById(player.playerData->soulGate);
    return gate && !gate->deleted ? gate->id : 0;
}

std::optional<std::pair<float, float>> HostQuestRules::freeSpotNear(World& world, std::minstd_rand& rng,
                                                                    const ServerObject& object) {
    return qor::server::freeSpotNear(world, rng, object);
}

bool HostPlayerRules::grantSpell(World& world, ServerObject& player, std::uint32_t spell, std::uint32_t levelStep,
                                 bool firstAward, std::uint32_t fixedLevel) {
    const std::int32_t id = spell > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(spell);
    // A grant that steps the level is told to the player; a first award is
    // also marked so that the client's book sends the spell into the bar.
    return qor::server::grantSpell(world, world.thingDb, player, id, levelStep != 0, firstAward,
                                   static_cast<std::uint8_t>(std::min<std::uint32_t>(fixedLevel, 255)));
}

} // namespace qor::server
