#pragma once

// Contacts and missiles: each kind's collide handler, the missile pass and
// flight hooks, what a missile carries onto its target.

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

class CollisionSeams {
public:
    virtual ~CollisionSeams() = default;

    // The missile pass; the default is World::missilePass (missile_step.cpp).
    virtual void projectileFrame(Fight& ctx) = 0;
    // Missiles: a kind's own flight hook before the move (whether the kind
    // has one; a missile without one ages by the pass's rule;
    // missile_flight.cpp), the touched object's own collide handler
    // (run_contacts.cpp), the spell a projectile carries cast on its target
    // (from the projectile, for its sender), and a harpoon that hooked a target.
    virtual bool missileUpdate(Fight& ctx, ServerObject& missile) = 0;
    virtual void collide(Fight& ctx, ServerObject& object, ServerObject* other) = 0;
    virtual void castFromMissile(Fight& ctx, ServerObject& missile, ServerObject& caster, ServerObject& target) = 0;
    virtual void runContacts(Fight& ctx, std::vector<ContactEvent>& contacts) = 0;
    // A countered missile runs its collision with nothing.
    virtual void collideWithNothing(Fight& ctx, ServerObject& missile) = 0;
    // The default is World::reflectMissile (spell_missile_collisions.cpp).
    virtual void reflectMissile(Fight& ctx, ServerObject& missile, ServerObject& reflector, std::uint32_t frame) = 0;
    virtual void noteWallContact(World& world, ServerObject& player, std::int32_t cx, std::int32_t cy) = 0;
};

} // namespace qor::server
