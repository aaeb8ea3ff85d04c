#pragma once

// The game host's rules where the world calls them: the team and mode
// concerns of the world's seams, filled with the host's teams, game rules
// and observers. A host puts them into the seams its world runs on.

#include "server/host/host_player_rules.h"
#include "server/world/world_seams.h"

namespace qor::server {

class HostTeamRules : public TeamSeams {
public:
    void resetRound(Fight&) override;
    void checkGameEnd(Fight&) override;
    void assignNearestTeams(Fight&) override;
    void observerFrame(Fight&, ServerObject& player) override;
    void leaveTeam(World&, ServerObject& object) override;
    void backIntoPlay(Fight&, ServerObject& player) override;
    std::uint8_t activeTeamSlot(World&, std::uint8_t team) override;
    void startWatching(Fight&, ServerObject& player, ServerObject& object) override;
    void joinTeam(Fight&, std::uint8_t team, ServerObject& unit) override;
    void stopWatching(Fight&, ServerObject& player) override;
    void reportLessons(Fight&, ServerObject& player) override;
    void changeTeamScore(Fight&, ServerObject& player, std::int32_t amount) override;
    void carryTeams(World& old, World& next, const IdMap& ids) override;
    std::uint32_t teamBaseObject(World&, const ServerObject& player) override;
    bool anyTeam(World&) override;
    void joinMapTeams(Fight&, std::uint32_t mapFlags) override;
    void sendTimerStatus(Fight&) override;
    void resetTeamScores(Fight&) override;
    void assignSmallestTeam(Fight&, ServerObject& player) override;
    void restoreChosenClasses(Fight&) override;
    void scoreKill(Fight&, ServerObject& victim, ServerObject* killer, ServerObject* assist) override;
    void addDeath(Fight&, ServerObject& player) override;
    void killFeedMessage(Fight&, std::uint32_t killer, std::uint32_t assist, std::uint32_t victim, std::uint8_t kind,
                         std::uint16_t detail) override;
    void eliminationChecks(Fight&) override;
    void suddenDeathDrain(Fight&, ServerObject& player) override;
    void readSuddenDeath(Fight&) override;
    void setUpCoopTeam(Fight&, ServerObject* localPlayer) override;
};

class HostModeRules : public ModeSeams {
public:
    void modeRulesFrame(Fight&) override;
    void crownUpdate(Fight&, ServerObject& crown) override;
    void crownTouch(Fight&, ServerObject& crown, ServerObject* toucher) override;
    void dropCrown(Fight&, ServerObject& unit, ServerObject& crown, float x, float y) override;
    bool pickUpCrown(Fight&, ServerObject& unit, ServerObject& crown) override;
    void setUpCrowns(Fight&) override;
    void flagTouch(Fight&, ServerObject& flag, ServerObject* toucher) override;
    void flagUpdate(Fight&, ServerObject& flag) override;
    void flagDropped(Fight&, ServerObject& unit, ServerObject& flag) override;
    void ballTouch(Fight&, ServerObject& ball, ServerObject* toucher) override;
    void ballUpdate(Fight&, ServerObject& ball) override;
    void ballDie(Fight&, ServerObject& ball) override;
    void homeBaseTouch(Fight&, ServerObject& base, ServerObject* toucher) override;
    void dropBallOnHit(Fight&, ServerObject& target, int amount) override;
    bool throwCarriedBall(Fight&, ServerObject& player) override;
    void setUpMode(Fight&, std::uint32_t mapFlags, std::uint32_t modeWord) override;
};

class HostQuestRules : public QuestSeams {
public:
    void respawnFrame(Fight&) override;
    void makeRespawnRecord(Fight&, ServerObject& object) override;
    void clearRespawnRecords(World&) override;
    void removeRuleEntry(World&, std::uint32_t objectId) override;
    void outOfLives(Fight&, ServerObject& player) override;
    void questFrame(Fight&) override;
    void questRescale(Fight&) override;
    void questDeath(Fight&, ServerObject& player) override;
    void countQuestKill(World&, ServerObject& player) override;
    void countSecret(World&, ServerObject& player) override;
    void questDoorUnlocked(World&, ServerObject& door) override;
    void setUpQuest(Fight&, std::string_view mapName) override;
    void questLevelStart(Fight&) override;
    void questRestart(Fight&) override;
    std::optional<std::string> questRestartMap(Fight&) override;
    void ankhTouch(Fight&, ServerObject& ankh, ServerObject* toucher) override;
    void soulGateTouch(Fight&, ServerObject& gate, ServerObject* toucher) override;
    void questExit(Fight&, ServerObject& exit, ServerObject& player) override;
    void requestLevelEnd(World&, std::uint32_t kind, std::uint32_t id, std::uint32_t value,
                         std::uint32_t frame) override;
    bool questOver(World&, const ServerObject& player) override;
    std::uint32_t respawnAnchor(World&, const ServerObject& player) override;
    std::optional<std::pair<float, float>> freeSpotNear(World&, std::minstd_rand&, const ServerObject& object) override;
};

// The seams a host's world runs on: `base` with the host's team and mode rules.
struct HostRules {
    HostTeamRules teams;
    HostModeRules modes;
    HostQuestRules quests;
    HostPlayerRules players;
    WorldSeams seams;

    explicit HostRules(const WorldSeams& base) : players(base.player), seams(base) {
        if (base.player)
            seams.player = &players;
        seams.team = &teams;
        seams.mode = &modes;
        seams.quest = &quests;
    }
    HostRules(const HostRules&) = delete;
    HostRules& operator=(const HostRules&) = delete;
};

} // namespace qor::server
