#pragma once

// The collide handlers of objects that are not missiles, reached through
// Fight::objectCollide by the handler named on the object's COLLIDE line, and
// the player collide with its Berserker Charge crash (collide_handlers.cpp,
// collide_handlers_devices.cpp). Each takes the object and what touched it,
// null for a wall.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

// Sounds the touch handlers play.
namespace contact_sound {
enum : std::uint32_t {
    TeleportOut = 147,
    BerserkerCrash = 171,
    BlueFireDamage = 228,
    BearTrapTriggered = 846,
    PoisonTrapTriggered = 847,
};
}

// Whether a charging player runs on through `other` rather than crashing.
bool yieldsToCharge(const ServerObject& player, const ServerObject& other);

void trapCollide(Fight& ctx, ServerObject& trap, ServerObject* other, bool bearTrap);
void glyphCollide(Fight& ctx, ServerObject& glyph, ServerObject* other);
void triggerCollide(Fight& ctx, ServerObject& trigger, ServerObject* other);
void undeadKillerCollide(Fight& ctx, ServerObject& object, ServerObject* other);
void teleportWakeCollide(Fight& ctx, ServerObject& wake, ServerObject* other);
void trapDoorCollide(Fight& ctx, ServerObject& door, ServerObject* other);
void bombCollide(Fight& ctx, ServerObject& bomber, ServerObject* other);
void exitCollide(Fight& ctx, ServerObject& exit, ServerObject* other);
void damageCollide(Fight& ctx, ServerObject& object, ServerObject* other);
void manaDrainCollide(Fight& ctx, ServerObject& drainer, ServerObject* other);

} // namespace qor::server
