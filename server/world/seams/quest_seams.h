#pragma once

// Quests, level ends, respawn records and solo saves. Every call does nothing
// until the game host installs its own rules (solo saves fill the save calls).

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

class QuestSeams {
public:
    virtual ~QuestSeams() = default;

    virtual void questFrame(Fight&) {}
    virtual void respawnFrame(Fight&) {}
    virtual void questRescale(Fight&) {}
    // Quest loot: the rule list drops its entry naming a removed marker or potion.
    virtual void removeRuleEntry(World&, std::uint32_t /*objectId*/) {}
    // Kinds 0 a solo death, 1 an exit with its id.
    virtual void requestLevelEnd(World&, std::uint32_t /*kind*/, std::uint32_t /*id*/, std::uint32_t /*value*/,
                                 std::uint32_t /*frame*/) {}
    virtual void questDeath(Fight&, ServerObject& /*player*/) {}
    virtual void countQuestKill(World&, ServerObject& /*player*/) {}
    // A found secret counted for the player (the game host's quest scores).
    virtual void countSecret(World&, ServerObject& /*player*/) {}
    // A quest door unlocked: the quest marks it and tells every client.
    virtual void questDoorUnlocked(World&, ServerObject& /*door*/) {}
    virtual void makeRespawnRecord(Fight&, ServerObject&) {}
    virtual void clearRespawnRecords(World&) {}
    virtual void setUpQuest(Fight&, std::string_view /*mapName*/) {}
    virtual void questLevelStart(Fight&) {}
    virtual void questRestart(Fight&) {}
    virtual std::optional<std::string> questRestartMap(Fight&) { return std::nullopt; }
    // The save folder's working copy of a map, when it exists.
    virtual std::optional<std::filesystem::path> saveWorkingCopy(const std::filesystem::path& /*folder*/,
                                                                 std::string_view /*mapName*/) {
        return std::nullopt;
    }
    virtual void settleLocalPlayerObjects(Simulation&, bool /*restoring*/, const std::vector<std::uint32_t>& /*ids*/) {}
    // Touches the game host's rules answer (run_contacts.cpp): quest ankhs,
    // soul gates, the game ball, flags, home bases, the crown and a quest's
    // exit; a trigger's touch script with its result (none when no result).
    virtual void ankhTouch(Fight&, ServerObject& /*ankh*/, ServerObject* /*toucher*/) {}
    virtual void soulGateTouch(Fight&, ServerObject& /*gate*/, ServerObject* /*toucher*/) {}
    virtual void questExit(Fight&, ServerObject& /*exit*/, ServerObject& /*player*/) {}
    virtual void outOfLives(Fight&, ServerObject& /*player*/) {}
    // Respawn: the game host's quest state (whether the player's quest is
    // over, the object it comes back at, 0 none), a free spot near an object,
    // and the rules' reaction to a respawn.
    virtual bool questOver(World&, const ServerObject& /*player*/) { return false; }
    virtual std::uint32_t respawnAnchor(World&, const ServerObject& /*player*/) { return 0; }
    virtual std::optional<std::pair<float, float>> freeSpotNear(World&, std::minstd_rand&,
                                                                const ServerObject& /*object*/) {
        return std::nullopt;
    }
    virtual void respawnRules(Fight&, ServerObject& /*player*/) {}
};

} // namespace qor::server
