#pragma once

// What a creature perceives: the short list of objects it has in sight, the
// enemy it picks from them, and the searches other parts of its mind use
// (food, the target of a blow, whether it fights hand to hand, the missile
// about to hit it).

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// An object by id unless it is missing or DESTROYED.
ServerObject* presentObject(const World& world, std::uint32_t id);

// The host's own player: the first player object without DESTROYED whose
// player record has slot 31; null when none.
ServerObject* soloPlayer(World& world);

// The sight step of one frame: checks the seen list, searches on the
// creature's schedule, picks the enemy and sets the next search.
void aiLookAround(Fight& ctx, ServerObject& creature);
// Adds an object to the seen list (the farthest entry gives way when full).
void aiNotice(Fight& ctx, ServerObject& creature, ServerObject& other);
// Removes seen entry `index`.
void aiForget(Fight& ctx, ServerObject& creature, int index);
// The enemy becomes the chosen foe when seen, else the nearest living enemy seen.
void aiChooseEnemy(Fight& ctx, ServerObject& creature);
// The nearest food the creature can see within range, or null.
ServerObject* findFood(World& world, ServerObject& creature, float range);
// The object a creature's blow strikes, or null.
ServerObject* meleeTarget(Fight& ctx, ServerObject& creature, bool anyTarget);
// Whether the creature fights hand to hand.
bool canMelee(const ServerObject& creature);
// The search radius of a creature: its sight range, at least 250 (640 in a
// quest game).
float searchRadius(const World& world, const ServerObject& creature);
// The world's sight test between objects: detection, then the line of sight.
bool canSeeObject(World& world, const ServerObject& viewer, const ServerObject& target);

} // namespace qor::server
