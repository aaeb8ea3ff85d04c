#pragma once

// The effects of the modifiers items carry: worn effects switched on and off
// with equipment, the per-frame effects (regeneration, wand recharge), the
// effects of a blow on its victim and its attacker, and the questions the
// combat rules ask about a unit's gear.

#include "server/world/fight.h"

#include <cstdint>

namespace qor::things {
class ModifierDb;
}

namespace qor::server {

class ServerObject;

// Worn effect bits of ServerObject::wornEffects.
namespace worn_effect {
enum : std::uint8_t {
    FireProtection = 0x1,
    PoisonProtection = 0x2,
    LightningProtection = 0x4,
    Brilliance = 0x8,
    Speed = 0x10,
    Regeneration = 0x20,
};
}

// The armour value of one piece with its first modifier's effect; 0 for
// anything but armour with a definition.
float armorValue(const qor::things::ModifierDb* db, const ServerObject& item);
// What a launcher's modifiers give the missile it fires.
void missileModifiers(const qor::things::ModifierDb* db, const ServerObject& launcher, ServerObject& missile);

// The effects of a blow: on its amount, on the victim before the hit, and on
// victim and attacker before the damage is dealt.
void weaponDamageEffects(Fight& fight, const ServerObject& weapon, ServerObject& wielder, float& damage);
int weaponHitEffects(Fight& fight, ServerObject& victim, ServerObject* attacker, ServerObject* weapon, int damage);
void preDamageEffects(Fight& fight, ServerObject& victim, ServerObject* attacker, const ServerObject* weapon,
                      int damage);
// A spell cast at a point as an item's effect; nothing without a thing database.
void castEffectSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::uint32_t power,
                     float x, float y);

} // namespace qor::server
