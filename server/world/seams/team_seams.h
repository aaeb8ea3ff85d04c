#pragma once

// Teams, scores, game end and observers. Every call does nothing until the
// game host installs its own rules.

#include "server/world/fight.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::map {
class MapFile;
}

namespace qor::server {

class ServerObject;
struct ScriptHandlerSlot;
class World;
class Simulation;
struct ContactEvent;
struct PlayerAnimationTable;
class ScriptHost;
struct MeleeBlow;
struct DurationSpell;
struct SpellCost;
struct WallHit;
// Old object id to new object id, the result of a map change.
using IdMap = std::unordered_map<std::uint32_t, std::uint32_t>;

class TeamSeams {
public:
    virtual ~TeamSeams() = default;

    // Rules of the game host.
    virtual void resetRound(Fight&) {}
    virtual void checkGameEnd(Fight&) {}
    virtual void eliminationChecks(Fight&) {}
    virtual void assignNearestTeams(Fight&) {}
    virtual void observerFrame(Fight&, ServerObject&) {}
    virtual void suddenDeathDrain(Fight&, ServerObject&) {}
    virtual void leaveTeam(World&, ServerObject&) {}
    virtual void backIntoPlay(Fight&, ServerObject&) {}
    // The slot number (1-16) of the active team with that number, 0 none.
    virtual std::uint8_t activeTeamSlot(World&, std::uint8_t /*team*/) { return 0; }
    // A player's view starts following an object (the game host's rules).
    virtual void startWatching(Fight&, ServerObject& /*player*/, ServerObject& /*object*/) {}
    virtual void joinTeam(Fight&, std::uint8_t /*team*/, ServerObject& /*unit*/) {}
    virtual void scoreKill(Fight&, ServerObject& /*victim*/, ServerObject* /*killer*/, ServerObject* /*assist*/) {}
    // The kill-feed line for every client: killer, assist, victim and what killed
    // it (a hit kind and detail).
    virtual void killFeedMessage(Fight&, std::uint32_t /*killer*/, std::uint32_t /*assist*/, std::uint32_t /*victim*/,
                                 std::uint8_t /*kind*/, std::uint16_t /*detail*/) {}
    // Creature death: abilities, quest kills, spots,
    // glyphs and drop sounds.
    virtual void stopWatching(Fight&, ServerObject& /*player*/) {}
    virtual void addDeath(Fight&, ServerObject& /*player*/) {}
    virtual void reportLessons(Fight&, ServerObject& /*player*/) {}
    // A map script changed a player's score: its team's score follows (team rules).
    virtual void changeTeamScore(Fight&, ServerObject& /*player*/, std::int32_t /*amount*/) {}
    // Team slots from the old world with their members translated.
    virtual void carryTeams(World& /*old*/, World& /*next*/, const IdMap&) {}
    // Team 1 of a co-operative game, named and joined by the local player.
    virtual void setUpCoopTeam(Fight&, ServerObject* /*localPlayer*/) {}
    // The base object of a player's team, 0 when none (the start placement).
    virtual std::uint32_t teamBaseObject(World&, const ServerObject& /*player*/) { return 0; }
    virtual bool anyTeam(World&) { return false; }
    virtual void joinMapTeams(Fight&, std::uint32_t /*mapFlags*/) {}
    virtual void sendTimerStatus(Fight&) {}
    virtual void resetTeamScores(Fight&) {}
    virtual void readSuddenDeath(Fight&) {}
    // Players back to the class they chose where a forced class no longer applies.
    virtual void restoreChosenClasses(Fight&) {}
    virtual void assignSmallestTeam(Fight&, ServerObject& /*player*/) {}
};

} // namespace qor::server
