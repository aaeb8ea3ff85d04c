#pragma once

// The single-creature orders and the casts of the object builtins
// (object_builtins.h). Each checks what it acts on and does nothing when it
// does not qualify; the dispatcher decodes the arguments.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

namespace object_orders {

// A creature that takes orders: MONSTER class, a monster record, not DEAD.
bool liveCreature(const ServerObject& object);
// MONSTER class with a monster record, dead or alive.
bool monsterWithRecord(const ServerObject& object);

// Turns toward one of the nine script directions (0 to 8); no clear.
void lookAtDirection(Fight& ctx, ServerObject& unit, std::int32_t direction);
void wander(Fight& ctx, ServerObject& unit);
void goBackHome(Fight& ctx, ServerObject& unit);
// The point is already moved by the script's offset.
void walk(Fight& ctx, ServerObject& unit, float x, float y);
void guard(Fight& ctx, ServerObject& unit, float x, float y, float toX, float toY, float sight);
void hunt(Fight& ctx, ServerObject& unit);
void idle(Fight& ctx, ServerObject& unit);
void follow(Fight& ctx, ServerObject& unit, ServerObject& leader);
void hitLocation(Fight& ctx, ServerObject& unit, float x, float y);
void hitFarLocation(Fight& ctx, ServerObject& unit, float x, float y);
void attack(Fight& ctx, ServerObject& unit, ServerObject& target);
// These two keep the earlier orders below the new ones.
void runAway(Fight& ctx, ServerObject& unit, ServerObject& from, std::uint32_t frames);
void pauseObject(Fight& ctx, ServerObject& unit, std::uint32_t frames);

// Casts for a script: a caster at a target object or a point, and the
// world's own invisible caster standing at a point.
void castAtObject(Fight& ctx, std::uint32_t spell, ServerObject& caster, ServerObject& target);
void castAtPoint(Fight& ctx, std::uint32_t spell, ServerObject& caster, float x, float y);
void castFromPoint(Fight& ctx, std::uint32_t spell, float x, float y, ServerObject* target, float aimX, float aimY);

} // namespace object_orders
} // namespace qor::server
