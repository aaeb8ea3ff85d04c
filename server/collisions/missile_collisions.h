#pragma once

// The collide handlers of missiles, reached through Fight::missileCollide:
// the weapon missiles' handlers live in missile_collisions.cpp, the spell
// missiles' (pixies, magic missiles, fireball bursts, spell projectiles) in
// spell_missile_collisions.cpp. Each takes the missile, what it touched
// (none for a wall or the end of its life) and, for a wall, the wall's
// normal ((0, 0) when none was found).

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
struct Fight;

// Sounds and messages of missile hits.
namespace missile_sound {
enum : std::uint32_t {
    ForceOfNatureReflect = 37,
    FireballExplode = 42,
    InversionCast = 64,
    MagicMissileDetonate = 84,
    PixieHit = 96,
    ReflectiveShieldEffect = 122,
    FireExtinguish = 283,
    WebGooHit = 351,
    HitMetalShield = 878,
    GreatSwordReflect = 890,
    ChakramCatch = 892,
    ChakramFallToGround = 893,
    HarpoonReel = 999,
};
}

inline constexpr std::int32_t spellSwap = 115;
inline constexpr std::uint32_t reflectiveShieldBit = 27;

// Whether a normal was found for a wall contact.
inline bool hasNormal(float n1, float n2) {
    return n1 != 0 || n2 != 0;
}
// Mirrors the missile's velocity in a diagonal wall of normal (n1, n2).
void mirrorInWall(ServerObject& missile, float n1, float n2);
// Hits the wall cell the missile pass recorded, when it recorded one.
void damageHitWall(Fight& ctx, ServerObject& missile, int amount, int type);
// A whole number for a point of the map in a message: truncated, 0 to 65535.
std::uint16_t messageCoordinate(float c);

void pixieCollide(Fight& ctx, ServerObject& pixie, ServerObject* target, float n1, float n2);
void boomCollide(Fight& ctx, ServerObject& missile, ServerObject* target, float n1, float n2);
void sparkExplosionCollide(Fight& ctx, ServerObject& missile, ServerObject* target);
void spellProjectileCollide(Fight& ctx, ServerObject& projectile, ServerObject* target, float n1, float n2);

} // namespace qor::server
