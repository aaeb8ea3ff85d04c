#pragma once

// Small services many rules share: the id of a modifier by name, a creature's
// attack order, a zombie getting up, what kinds of attack a creature has.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

// The id byte of a named modifier; -1 for a null or unknown name or without a table.
std::int32_t modifierId(Fight& ctx, const char* name);
// Pushes ACTION_FIGHT at the target's position with the frame.
void aiPushFight(Fight& ctx, ServerObject& creature, const ServerObject& target, std::uint32_t frame);
// A dead zombie gets up (only with ACTION_DEAD on top).
void raiseZombie(Fight& ctx, ServerObject& creature);
// Whether a creature fights hand to hand: never a spellcaster; an NPC unless
// it wields a missile weapon; another creature by its monster.bin range.
bool hasMeleeAttack(const ServerObject& creature);
// Whether a creature shoots: an NPC by its wielded weapon, another creature
// by the missile its monster.bin record names.
bool hasMissileAttack(const ServerObject& creature);

} // namespace qor::server
