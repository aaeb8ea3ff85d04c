#pragma once

// Warrior abilities and ranged attacks: staves, bows, thrown weapons, harpoons.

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

class AbilitySeams {
public:
    virtual ~AbilitySeams() = default;

    virtual void harpoonHooked(Fight&, ServerObject& /*owner*/, ServerObject& /*target*/) {}
    virtual void abilitiesFrame(Fight& fight) = 0;
    virtual bool abilityActive(World& world, const ServerObject& unit, std::uint32_t ability) = 0;
    virtual void cancelAbilities(World& world, ServerObject& unit) = 0;
    // A player's harpoon lets go of what it holds (the combat rules).
    virtual void releaseHarpoon(World& world, ServerObject& holder, bool broken) = 0;
    virtual void releaseHarpoon(Fight& fight, ServerObject& player, bool withSound) = 0;
    virtual void resetAbility(World& world, ServerObject& player, int ability) = 0;
    virtual void startAbility(Fight& fight, ServerObject& unit, std::uint32_t ability) = 0;
    virtual void fireStaff(Fight& ctx, ServerObject& holder, ServerObject& staff) = 0;
    virtual void throwWeapon(Fight& ctx, ServerObject& unit, ServerObject& weapon) = 0;
    virtual void shoot(Fight& ctx, ServerObject& unit, ServerObject& weapon) = 0;
    virtual std::int32_t activeAbility(World& world, const ServerObject& unit, std::uint32_t ability) = 0;
    virtual void endAbility(World& world, ServerObject& unit, std::uint32_t ability) = 0;
    // One frame of the warcry or berserker animation: whether it handled the
    // frame, and in `goesOn` whether the ability runs on.
    virtual bool abilityAnimationStep(Fight& fight, ServerObject& unit, std::int32_t frames, std::int32_t delay,
                                      bool& goesOn) = 0;
};

} // namespace qor::server
