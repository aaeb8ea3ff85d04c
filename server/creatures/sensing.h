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

// A sight answer kept for the rest of one creature's turn: the turn asks
// about the object it walks to as it refreshes its stack and again in its
// dependency walk, and in between it hears, looks round and reacts, which
// may move objects, change walls or enchant. The kept answer is used again
// only while what it read is unchanged: the two objects, their positions
// and enchantments, the wall count (World::wallChanges, see SightRay) and
// the object grid's generation, which moves on at every link, unlink and
// change of a box. That covers the shadow-casting objects of the line:
// within a creature's turn an object already in the grid moves only
// through the grid (positions are written directly in the contact step and
// the frame's own passes, and into objects not yet placed), door swings
// change only in the contact step and the shadow flag comes with a type.
// An invisible target or a bomber viewer makes detection read more (speed,
// an owner's sight, an ability) and is not kept.
struct TurnSight {
    const ServerObject* viewer = nullptr;
    const ServerObject* target = nullptr;
    std::uint32_t viewerX = 0, viewerY = 0, targetX = 0, targetY = 0; // the bits of the positions
    std::uint32_t viewerEnchantments = 0, targetEnchantments = 0, wallChanges = 0, gridGeneration = 0;
    bool seen = false;
};
// canSeeObject, answered from `kept` when it holds the pair unchanged; a
// fresh answer is kept when it may be.
bool canSeeObject(World& world, const ServerObject& viewer, const ServerObject& target, TurnSight& kept);
// Tests: with `on` set each kept answer is asked afresh as well, counted in
// `checked`, a difference counted in `stale`.
struct TurnSightCheck {
    bool on = false;
    std::uint64_t checked = 0, stale = 0;
};
extern TurnSightCheck turnSightCheck;

// Tests: with `on` set each enemy search that passes plain targets by the
// grid's marks first reads every object in its box, counting them in
// `checked` and in `stale` a mark that differs from the object, or a search
// that meets other living objects, or in another order, than the whole walk.
struct PlainMarkCheck {
    bool on = false;
    std::uint64_t checked = 0, stale = 0;
};
extern PlainMarkCheck plainMarkCheck;

} // namespace qor::server
