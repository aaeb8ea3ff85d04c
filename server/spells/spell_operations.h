#pragma once

// Operations the cast switch and the creatures' casting share: the "Magic"
// missile that carries a spell to its target, and the sweeps over the object
// grid that several spells make (reflecting missiles, quaking the ground,
// locking doors, countering missiles and enchantments). A sweep gathers what
// it finds first and acts after the grid walk, so that what it calls may walk
// the grid again.

#include <cstdint>
#include <string_view>

namespace qor::server {

class ServerObject;
struct Fight;
struct GridBox;

// The float value of a text, parsed with the thread rounding toward zero
// (the previous rounding is put back); 0 when the text holds no number.
float readFloatTruncated(std::string_view text);

namespace Spells {

// Sends a spell off inside a "Magic" missile from the caster toward the
// target (or the target the caster points at); whether one was made.
bool launchMagic(Fight& fight, ServerObject& caster, ServerObject* target, std::uint32_t spell);

// Every object whose centre lies strictly within the radius of the point is
// handed to the missile reflection with the caster.
void reflectSweep(Fight& fight, float x, float y, float radius, ServerObject& caster);
// Ground damage (DAMAGE_IMPACT) to every object strictly within the radius
// (given squared) that is not the caster, not airborne and alive, fading
// with its edge distance to the caster over `reach`; dealt by `attacker`
// (the caster when null) with the caster as the weapon.
void quakeSweep(Fight& fight, float x, float y, float radiusSquared, float reach, float amount, ServerObject& caster,
                ServerObject* attacker = nullptr);
// Every door whose bounds meet the box gets the owner and the frame stamp.
void doorOwnerSweep(Fight& fight, const GridBox& box, std::uint32_t ownerId, std::uint32_t frame);
// The door nearest the caster within 150 units with a clear line to it, and
// nearer than `bestDistance` (squared; updated); null when none.
ServerObject* nearestDoor(Fight& fight, ServerObject& caster, float& bestDistance);
// What a Counterspell does to one missile.
void counterMissile(Fight& fight, ServerObject& missile);
// What a Counterspell does to the enchantments near a point.
void counterEnchantments(Fight& fight, float x, float y, float radius, const ServerObject& caster);

} // namespace Spells
} // namespace qor::server
