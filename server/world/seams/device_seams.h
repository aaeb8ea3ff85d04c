#pragma once

// Map devices: the update handlers of each kind, the height step and what
// happens when an object dies.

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

class DeviceSeams {
public:
    virtual ~DeviceSeams() = default;

    virtual void runUpdateHandler(Fight&, ServerObject&) = 0;
    // The height step (elevators.cpp).
    virtual void verticalStep(Fight& ctx, ServerObject& object) = 0;
    // Damage and death: what other parts of the host add to a hit or a death.
    virtual void objectDies(Fight&, ServerObject& object) = 0;
};

} // namespace qor::server
