#pragma once

// The orders and acts map scripts give to whole groups the map's author
// made: each walks the group (a group of groups recursively, once per chain
// of groups, with a guard against cycles) and runs its step on the members
// that pass its test. A crafted map can nest groups so that the chains
// multiply, so a walk stops descending at groupWalkDepth groups and stops
// altogether after groupWalkVisits groups and members.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

inline constexpr std::size_t groupWalkDepth = 64;
inline constexpr std::size_t groupWalkVisits = 65536;

// Runs `step` on each object member of the group (an unknown id, a waypoint
// or wall group does nothing); an object reached along two chains of groups
// is stepped on twice.
void walkGroup(World& world, std::uint32_t group, const std::function<void(ServerObject&)>& step);

// The builtins' group forms; numbers are the builtins' own where one
// operation serves two of them.
void groupAggressionLevel(Fight& ctx, std::uint32_t group, float level);
void groupRetreatOrResumeLevel(Fight& ctx, std::uint32_t group, std::uint32_t builtin, float level);
void groupSetRoamFlag(Fight& ctx, std::uint32_t group, std::uint32_t flags);
void creatureGroupIdle(Fight& ctx, std::uint32_t group);
void creatureGroupHunt(Fight& ctx, std::uint32_t group);
void groupWander(Fight& ctx, std::uint32_t group);
void creatureGroupGuard(Fight& ctx, std::uint32_t group, float x, float y, float toX, float toY, float sight);
void creatureGroupFollow(Fight& ctx, std::uint32_t group, ServerObject* leader);
void groupAttack(Fight& ctx, std::uint32_t group, ServerObject* target);
void groupHitLocation(Fight& ctx, std::uint32_t group, std::uint32_t builtin, float x, float y);
void groupRunAway(Fight& ctx, std::uint32_t group, ServerObject* from, std::uint32_t frames);
void groupPauseObject(Fight& ctx, std::uint32_t group, std::uint32_t frames);
void groupDamage(Fight& ctx, std::uint32_t group, ServerObject* source, std::int32_t amount, std::int32_t damageType);
void groupEnchant(Fight& ctx, std::uint32_t group, std::uint32_t enchantment, float seconds);
void groupAwardSpell(Fight& ctx, std::uint32_t group, std::uint32_t spell);
void raiseZombieGroup(Fight& ctx, std::uint32_t group);
void zombieGroupStayDown(Fight& ctx, std::uint32_t group);

// Seconds of an enchantment as frames: seconds x 30 in double precision,
// truncated, 0 when not finite or at 2 to the 63rd or beyond, then cut to
// the enchantment's 16-bit timer.
std::uint16_t enchantmentFrames(float seconds);

} // namespace qor::server
