// The collide handlers of spell missiles (pixies, the magic missile's
// burst, the fireball's burst and the projectile that carries a spell) and
// the reflection that turns a magic missile back at its sender.

#include "server/collisions/collision_rules.h"
#include "server/collisions/missile_collisions.h"
#include "server/collisions/missile_hits.h"
#include "server/combat/damage.h"
#include "server/devices/blasts.h"
#include "server/spells/spell_cast.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"

#include <cmath>
#include <optional>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint8_t fxCounterspellExplosion = 0x87;
constexpr std::uint8_t fxLesserExplosion = 0x86;
constexpr std::uint8_t fxSparkExplosion = 0x93;
constexpr std::uint8_t actionIdle = 13;
constexpr std::uint8_t actionShieldRaised = 16;
constexpr std::uint32_t greatSword = 1u << 10;

void playAt(World& w, const ServerObject& o, std::uint32_t sound) {
    w.seams->sound->playSound(w, o, sound);
}

bool hasShield(const ServerObject& o) {
    return (o.enchantments >> reflectiveShieldBit) & 1u;
}

// Whether the missile is in front of the object.
bool inFront(const ServerObject& o, const ServerObject& m) {
    return (sideOfFacing(static_cast<std::uint8_t>(o.facing), o.x, o.y, m.x, m.y) & 1) != 0;
}

bool reflectingItem(Fight& ctx, const ServerObject& unit) {
    return ctx.world.hasInversion(ctx.modifiers, unit);
}

// A magic missile homing on `target` turns back at its sender, now owned by
// the target, its life counted anew.
bool turnAt(Fight& ctx, ServerObject& m, ServerObject& target) {
    if (!(m.subclasses & missile_subclass::MAGIC) || m.carriedSpell == spellSwap || m.homingTargetId != target.id)
        return false;
    m.homingTargetId = m.ownerId;
    ctx.world.changeOwner(&target, m);
    m.createdFrame = ctx.frame;
    playAt(ctx.world, target, missile_sound::InversionCast);
    return true;
}

bool quarrelsInQuest(World& w, ServerObject* shooter, ServerObject& target) {
    return (w.flags & world_flag::Quest) && (target.classes & PLAYER) && shooter && (shooter->classes & PLAYER) &&
           !w.isEnemy(*shooter, target);
}

int wholeAmount(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return static_cast<int>(v);
}

void burstMessage(World& w, std::uint8_t code, const ServerObject& m, std::optional<std::uint8_t> extra) {
    std::vector<std::uint8_t> bytes{code};
    qor::appendU16(bytes, messageCoordinate(m.x));
    qor::appendU16(bytes, messageCoordinate(m.y));
    if (extra)
        bytes.push_back(*extra);
    w.queueMessage(std::move(bytes), 0, 0);
}

} // namespace

void World::reflectMissile(ServerObject& m, ServerObject& reflector, std::uint32_t atFrame) {
    if (!(m.classes & MISSILE) || !(m.subclasses & missile_subclass::MAGIC))
        return;
    if (m.carriedSpell != spellSwap) {
        if (m.homingTargetId != reflector.id)
            return;
        m.homingTargetId = m.ownerId;
        changeOwner(&reflector, m);
        m.createdFrame = atFrame;
        seams->sound->playSound(*this, reflector, missile_sound::InversionCast);
        return;
    }
    // A swap cannot be turned; a counterspelled one bursts on the reflector.
    if ((m.subclasses & missile_subclass::COUNTERSPELL) && !(m.flags & DESTROYED)) {
        queuePointMessage(fxCounterspellExplosion, m.x, m.y);
        m.flags |= DESTROYED;
        deleteObject(m);
    }
}

void CollisionRules::reflectMissile(Fight& ctx, ServerObject& missile, ServerObject& reflector, std::uint32_t frame) {
    ctx.world.reflectMissile(missile, reflector, frame);
}

void CollisionRules::castFromMissile(Fight& ctx, ServerObject& missile, ServerObject& caster, ServerObject& target) {
    // The spell starts from the projectile, for the sender it carries.
    Spells::cast(ctx, static_cast<std::uint32_t>(missile.carriedSpell), caster, &target, missile.param, &missile,
                 target.x, target.y, ctx.world.objectById(missile.spellTargetId));
}

void pixieCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    if (!t) {
        if (!hasNormal(n1, n2)) {
            w.deleteObject(m);
            return;
        }
        mirrorInWall(m, n1, n2);
        m.facing = directionOf(m.vx, m.vy);
        m.newX += m.vx;
        m.newY += m.vy;
        ctx.damageWallAt(m, m.collideNumber1, damage_type::IMPACT, m.newX, m.newY);
        return;
    }
    const ServerObject* owner = w.objectById(m.ownerId);
    if (!w.isEnemy(m, *t) || !(t->classes & (MONSTER | PLAYER | MONSTERGENERATOR)) || (t->flags & (DEAD | DESTROYED)) ||
        (owner && owner->playerData && (owner->flags & NO_UPDATE)))
        return;
    if (t->playerData && reflectingItem(ctx, *t)) {
        turnAt(ctx, m, *t);
        return;
    }
    if (t->playerData && hasShield(*t) && inFront(*t, m)) {
        turnAt(ctx, m, *t);
        playAt(w, *t, missile_sound::ReflectiveShieldEffect);
        return;
    }
    w.damage(ctx, *t, ctx.missileShooter(m), m.id, m.collideNumber1, damage_type::IMPACT);
    playAt(w, m, missile_sound::PixieHit);
    w.deleteObject(m);
}

void spellProjectileCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    if (!t) {
        if (hasNormal(n1, n2))
            mirrorInWall(m, n1, n2);
        return;
    }
    if (t->flags & (DEAD | DESTROYED))
        return;
    if (PlayerData* pd = t->playerData.get()) {
        const bool front = inFront(*t, m);
        bool checks = true;
        if (pd->action == actionShieldRaised) {
            if (front) {
                playAt(w, *t, missile_sound::HitMetalShield);
                deflectMissile(m, *t);
                w.reflectMissile(m, *t, ctx.frame);
                return;
            }
            if (reflectingItem(ctx, *t)) {
                w.reflectMissile(m, *t, ctx.frame);
                return;
            }
            checks = false;
        } else if (pd->action == actionIdle && (pd->weaponClasses & greatSword) && front) {
            playAt(w, *t, missile_sound::GreatSwordReflect);
            deflectMissile(m, *t);
            w.reflectMissile(m, *t, ctx.frame);
            pd->previousAction = actionIdle;
            pd->action = static_cast<std::uint8_t>(qor::uniformInt(ctx.rng, 18, 20));
            pd->animFrame = 0;
            pd->actionStart = ctx.frame;
        }
        if (checks) {
            if (reflectingItem(ctx, *t)) {
                w.reflectMissile(m, *t, ctx.frame);
                return;
            }
            if (hasShield(*t) && front) {
                w.reflectMissile(m, *t, ctx.frame);
                playAt(w, *t, missile_sound::ReflectiveShieldEffect);
                return;
            }
        }
    }
    if (t->id != m.homingTargetId) {
        deflectMissile(m, *t);
        return;
    }
    ServerObject* caster = w.objectById(m.ownerId);
    if (caster && m.spellTargetId != 0 && w.objectById(m.spellTargetId))
        w.seams->collision->castFromMissile(ctx, m, *caster, *t);
    m.flags |= DESTROYED;
    w.deleteObject(m);
}

void sparkExplosionCollide(Fight& ctx, ServerObject& m, ServerObject* t) {
    World& w = ctx.world;
    if (t && hasShield(*t) && inFront(*t, m)) {
        deflectMissile(m, *t);
        w.changeOwner(t, m);
        playAt(w, *t, missile_sound::ReflectiveShieldEffect);
        return;
    }
    ServerObject* shooter = ctx.missileShooter(m);
    if (t && quarrelsInQuest(w, shooter, *t))
        return;
    const int e = m.collideNumber1;
    float pushRadius = static_cast<float>(2 * e) / 3.0f;
    float damageRadius = static_cast<float>(e) / 3.0f;
    if (const float scale = burstScale(m); scale != 1.0f) {
        pushRadius *= scale;
        damageRadius *= scale;
    }
    w.blastTargets(ctx, &m, m.x, m.y, pushRadius, 0, 50);
    if (t)
        w.damage(ctx, *t, shooter, m.id, e / 2, damage_type::FLAME);
    const float inner = (w.flags & world_flag::Solo) ? 0.0f : 15.0f;
    w.damageAt(ctx, e / 2, damage_type::FLAME, &m, t, false, m.x, m.y, damageRadius, inner);
    burstMessage(w, fxSparkExplosion, m, static_cast<std::uint8_t>(e));
    playAt(w, m, missile_sound::FireballExplode);
    if (ctx.things)
        spawnScorchMark(w, *ctx.things, 2, ctx.rng, ctx.frame, m.x, m.y);
    w.deleteObject(m);
}

void boomCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    const int damage = wholeAmount(w.gameNumber("MagicMissileDamage"));
    const float splash = w.gameNumber("MagicMissileSplashDamage");
    float range = w.gameNumber("MagicMissileRange");
    float pushRange = w.gameNumber("MagicMissilePushRange");
    const float force = w.gameNumber("MagicMissileForce");
    if (const float scale = burstScale(m); scale != 1.0f) {
        range *= scale;
        pushRange *= scale;
    }
    ServerObject* shooter = ctx.missileShooter(m);
    if ((w.flags & world_flag::Quest) && t && shooter && shooter->playerData && t->playerData &&
        !w.isEnemy(*shooter, *t))
        return;
    burstMessage(w, fxLesserExplosion, m, std::nullopt);
    if (t) {
        if (t->playerData) {
            if (reflectingItem(ctx, *t)) {
                w.reflectMissile(m, *t, ctx.frame);
                return;
            }
            if (hasShield(*t) && inFront(*t, m)) {
                w.reflectMissile(m, *t, ctx.frame);
                playAt(w, *t, missile_sound::ReflectiveShieldEffect);
                return;
            }
        }
        w.damage(ctx, *t, shooter, m.id, damage, damage_type::EXPLOSION);
        if (ctx.things)
            spawnScorchMark(w, *ctx.things, 0, ctx.rng, ctx.frame, t->x, t->y);
    } else if (hasNormal(n1, n2)) {
        // It bounces at half speed and flies on.
        mirrorInWall(m, n1, n2);
        m.facing = directionOf(m.vx, m.vy);
        m.vx *= 0.5f;
        m.vy *= 0.5f;
        damageHitWall(ctx, m, damage, damage_type::EXPLOSION);
        return;
    }
    w.damageAt(ctx, wholeAmount(splash), damage_type::EXPLOSION, &m, nullptr, false, m.x, m.y, range, 5);
    w.blastTargets(ctx, &m, m.x, m.y, pushRange, pushRange, force);
    playAt(w, m, missile_sound::MagicMissileDetonate);
    w.deleteObject(m);
}

} // namespace qor::server
