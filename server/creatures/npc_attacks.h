#pragma once

// NPCs' attacks with what they wield: bows, staves, clubs and bare hands.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

// Weapon-table bits the creature rules tell apart.
namespace creature_weapon {
enum : std::uint32_t {
    Quiver = 0x2,
    Bow = 0x4,
    Crossbow = 0x8,
    Chakrams = 0xC0,
    Staff = 0x8000,
    Staffs = 0x47F8000, // the plain staff and every staff kind
    Oblivion = 0x3800000,
    Melee = 0x7F00,
    Hammer = 0x4000,
};
}

// One frame of an NPC's attack with what it wields (bare hands without a
// weapon): true while the attack's animation runs.
bool npcAttack(Fight& fight, ServerObject& npc);

// The blow of a staff swung as a club or of an oblivion weapon.
void npcMeleeStrike(Fight& fight, ServerObject& npc, ServerObject& weapon);

} // namespace qor::server
