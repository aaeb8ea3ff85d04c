#pragma once

// A player's attacks: starting one with a weapon (and paying its stamina),
// the melee weapons' timing and blows, and a staff's swing.

#include <cstdint>
#include <optional>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

// A melee weapon's row: the weapon class bits it answers for, the animation
// that times its attack, the blow's damage type and flag, and the sound of a
// miss (of every blow for the hammer).
struct MeleeWeaponRow {
    std::uint32_t mask = 0;
    std::uint8_t animation = 0;
    std::uint8_t damageType = 0;
    std::uint8_t blowFlag = 0;
    std::uint16_t sound = 0;
};

// The first row whose mask meets the weapon class bits.
std::optional<MeleeWeaponRow> meleeWeaponRow(std::uint32_t weaponClasses);

// Whether weapons of these class bits attack at all (staffs, oblivion
// weapons, thrown weapons, bows and crossbows, the melee rows).
bool weaponAttacks(std::uint32_t weaponClasses);

// The Action control of a unit with a weapon: uses a magic staff, or starts
// an attack and pays its stamina (given back when the attack is refused).
void startWeaponAttack(World& world, ServerObject& unit, std::uint32_t now, Fight& ctx);

// The blow of a staff swing.
void staffHit(ServerObject& unit, ServerObject& staff, Fight& ctx);

} // namespace qor::server
