#pragma once

// Damage types, the weapon and creature subclass bits the damage rules test,
// and the helpers of the damage road (World::damage and its friends live on
// the world).

#include <cstdint>
#include <string_view>

namespace qor::server {

class ServerObject;
struct Fight;

namespace damage_type {
enum : std::int32_t {
    BLADE = 0,
    FLAME,
    CRUSH,
    IMPALE,
    DRAIN,
    POISON,
    DISPEL_UNDEAD,
    EXPLOSION,
    BITE,
    ELECTRIC,
    CLAW,
    IMPACT,
    LAVA,
    DEATH_MAGIC,
    PLASMA,
    MANA_BOMB,
    ZAP_RAY,
    AIRBORNE_ELECTRIC,
};
}

namespace weapon_subclass {
enum : std::uint32_t {
    QUIVER = 1u << 1,
    BOW = 1u << 2,
    CROSSBOW = 1u << 3,
    ARROW = 1u << 4,
    BOLT = 1u << 5,
    CHAKRAM = 1u << 6,
    SHURIKEN = 1u << 7,
    GREAT_SWORD = 1u << 10,
    HAMMER = 1u << 14,
    STAFF = 1u << 15,
    // STAFF_SULPHOROUS_FLARE to STAFF_DEATH_RAY, and STAFF_OBLIVION_ORB.
    MAGIC_STAVES = (0x7Fu << 16) | (1u << 26),
};
}

namespace creature_subclass {
enum : std::uint32_t {
    MONITOR = 1u << 7,
    IMMUNE_POISON = 1u << 9,
    IMMUNE_FIRE = 1u << 10,
    IMMUNE_ELECTRICITY = 1u << 11,
};
}

// Whether a hit is a blow struck directly rather than shot or cast.
bool isDirectBlow(const ServerObject& source, const ServerObject* weapon);

// x plus the target's stored fraction, truncated; the fraction left is kept
// (players and NPCs only; others just truncate).
int carryFraction(ServerObject& target, float x);

// A product that scales a hit: double precision, rounded to float, then
// truncated with the x86 answer (INT_MIN) for what does not fit.
int scaledAmount(double amount, double factor);

// Turns a missile back off an object.
void deflectMissile(ServerObject& missile, const ServerObject& deflector);
// Pushes WEAPON_BLOCK on an NPC unless it is already on top.
void pushWeaponBlock(Fight& ctx, ServerObject& npc);

// The field-guide creature index (1 to 40) of a type name cut at its first
// NUL; 0 when none.
int fieldGuideIndex(std::string_view name);

// The per-object step of every frame: the poison timer and its fading, the
// object's enchantments, and poison damage.
void objectFrame(Fight& ctx, ServerObject& object);

} // namespace qor::server
