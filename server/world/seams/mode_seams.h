#pragma once

// The flag, ball and crown games and the mode set-up. Every call does nothing
// until the game host installs its own rules.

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

class ModeSeams {
public:
    virtual ~ModeSeams() = default;

    virtual void modeRulesFrame(Fight&) {}
    virtual void flagDropped(Fight&, ServerObject& /*unit*/, ServerObject& /*flag*/) {}
    virtual void dropCrown(Fight&, ServerObject& /*unit*/, ServerObject& /*crown*/, float /*x*/, float /*y*/) {}
    virtual bool pickUpCrown(Fight&, ServerObject& /*unit*/, ServerObject& /*crown*/) { return false; }
    virtual void dropBallOnHit(Fight&, ServerObject& /*target*/, int /*amount*/) {}
    // Players' class numbers and camper state.
    // Update handlers and map devices: the game modes' ball, crown and flag,
    // screen shake, lasting spells' end marks, the sight test that also
    // minds blindness and invisibility, item breaks.
    virtual void ballUpdate(Fight&, ServerObject& /*ball*/) {}
    virtual void crownUpdate(Fight&, ServerObject& /*crown*/) {}
    virtual void flagUpdate(Fight&, ServerObject& /*flag*/) {}
    virtual void ballDie(Fight&, ServerObject& /*ball*/) {}
    virtual void setUpMode(Fight&, std::uint32_t /*mapFlags*/, std::uint32_t /*modeWord*/) {}
    virtual void setUpCrowns(Fight&) {}
    virtual void ballTouch(Fight&, ServerObject& /*ball*/, ServerObject* /*toucher*/) {}
    virtual void flagTouch(Fight&, ServerObject& /*flag*/, ServerObject* /*toucher*/) {}
    virtual void homeBaseTouch(Fight&, ServerObject& /*base*/, ServerObject* /*toucher*/) {}
    virtual void crownTouch(Fight&, ServerObject& /*crown*/, ServerObject* /*toucher*/) {}
    virtual bool throwCarriedBall(Fight&, ServerObject& /*player*/) { return false; }
};

} // namespace qor::server
