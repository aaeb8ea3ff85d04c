// The collide handlers of weapon missiles (arrows and bolts, monsters'
// arrows, stones and imp shots, death balls and their fragments, spider
// spit, reflecting shots, chakrams and the harpoon), the dispatch that
// reaches every missile's handler, and the normal of a wall a missile hits.

#include "server/collisions/missile_collisions.h"

#include "server/combat/damage.h"
#include "server/combat/walls.h"
#include "server/devices/blasts.h"
#include "server/items/inventory.h"
#include "server/motion/wall_grid.h"
#include "server/players/awards.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/tables/modifier_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t abilityHarpoon = 3;
constexpr float chakramSearchRange = 400.0f;
constexpr std::uint32_t ownerChainLimit = 9;
constexpr float oneTwentyThird = 1.0f / 23.0f;

void removeMissile(World& w, ServerObject& m) {
    w.deleteObject(m);
}

void playAt(World& w, const ServerObject& o, std::uint32_t sound) {
    w.seams->sound->playSound(w, o, sound);
}

// A float amount as a whole number of damage: truncated, 0 when it does not fit.
int wholeAmount(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return static_cast<int>(v);
}

int gameInt(World& w, const char* name) {
    return wholeAmount(w.gameNumber(name));
}

// The damage of a thrown or shot weapon by its definition and its thrower's
// strength; none without a table or a definition.
std::optional<float> weaponAmount(Fight& ctx, const ServerObject& m, const ServerObject* owner, bool ownerlessStrong) {
    if (!ctx.modifiers)
        return std::nullopt;
    const qor::things::ItemDef* def = ctx.modifiers->weapon(atomName(m.typeAtom));
    if (!def)
        return std::nullopt;
    double strength = 0;
    if (owner && owner->playerData)
        strength = owner->playerData->strength;
    else if (owner && (owner->classes & MONSTER))
        strength = 30;
    else if (!owner && ownerlessStrong)
        strength = 30;
    float base = static_cast<float>(def->damageMin);
    if ((ctx.world.flags & world_flag::Solo) && def->name == "ArcherBolt")
        base = ctx.world.gameNumber("BoltSoloDamageMin");
    const float over = static_cast<float>(strength - def->requiredStrength);
    return over * def->damageCoefficient + base;
}

// The weapon's modifiers on the amount, then on the target and the attacker
// with the damage the hit deals; the attacker is the missile's owner when it
// has one.
float applyModifiers(Fight& ctx, ServerObject& m, ServerObject* owner, ServerObject& target, float amount) {
    World& w = ctx.world;
    if (owner) {
        amount = w.seams->item->missileModifierDamage(ctx, m, *owner, amount);
        w.seams->item->modifierHitEffects(ctx, target, *owner, &m, wholeAmount(static_cast<double>(amount) + 0.5));
    }
    return amount;
}

void arrowCollide(Fight& ctx, ServerObject& m, ServerObject* t) {
    World& w = ctx.world;
    ServerObject* owner = w.objectById(m.ownerId);
    const std::optional<float> amount = weaponAmount(ctx, m, owner, true);
    if (!amount)
        return; // an arrow without a definition flies on
    if (!t) {
        damageHitWall(ctx, m, wholeAmount(*amount), damage_type::IMPACT);
        removeMissile(w, m);
        return;
    }
    if (t->id == m.ownerId)
        return;
    if (w.flags & world_flag::Quest) {
        ServerObject* shooter = ctx.missileShooter(m);
        // Players' arrows pass through each other in quests.
        if ((t->classes & PLAYER) && shooter && (shooter->classes & PLAYER) && !w.isEnemy(*shooter, *t))
            return;
    }
    if (t->flags & DEAD)
        return;
    const float scaled = applyModifiers(ctx, m, owner, *t, *amount);
    const int taken =
        w.damage(ctx, *t, owner, m.id, wholeAmount(static_cast<double>(scaled) + 0.5), damage_type::IMPACT);
    if (atomIs(m.typeAtom, "ArcherBolt")) {
        // A bolt passes through what it kills.
        if (!(t->maxHealth != 0 && t->health == 0))
            removeMissile(w, m);
    } else if (taken != 0) {
        removeMissile(w, m);
    }
}

void monsterArrowCollide(Fight& ctx, ServerObject& m, ServerObject* t) {
    World& w = ctx.world;
    const int amount = (w.flags & world_flag::Solo) ? m.collideNumber1 : m.collideNumber2;
    if (t) {
        if (t->flags & DEAD)
            return;
        w.damage(ctx, *t, ctx.missileShooter(m), m.id, amount, damage_type::IMPALE);
    } else {
        damageHitWall(ctx, m, amount, damage_type::IMPACT);
    }
    removeMissile(w, m);
}

void projectileCollide(Fight& ctx, ServerObject& m, ServerObject* t) {
    World& w = ctx.world;
    int amount = m.collideNumber1;
    if (atomIs(m.typeAtom, "ThrowingStone"))
        amount = gameInt(w, "UrchinStoneDamage");
    else if (atomIs(m.typeAtom, "ImpShot"))
        amount = gameInt(w, "ImpShotDamage");
    if (t) {
        if (w.damage(ctx, *t, ctx.missileShooter(m), m.id, amount, damage_type::IMPACT) != 0)
            removeMissile(w, m);
    } else {
        damageHitWall(ctx, m, amount, damage_type::IMPACT);
        removeMissile(w, m);
    }
}

// The death ball bounces off doors and walls and is never removed by a touch.
void deathBallCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    if (t && (t->classes & DOOR)) {
        m.newX = m.prevX;
        m.newY = m.prevY;
        const qor::DirectionStep d = circleOffset32(t->doorCurrentSwing);
        const double dx = d.x, dy = d.y;
        const double len = std::sqrt(dx * dx + dy * dy) + 0.1;
        const double ux = dx / len, uy = dy / len;
        const double along = m.vx * ux + m.vy * uy;
        m.vx = static_cast<float>(2.0 * along * ux - m.vx);
        m.vy = static_cast<float>(2.0 * along * uy - m.vy);
        playAt(w, m, missile_sound::FireExtinguish);
    } else if (t) {
        w.damage(ctx, *t, ctx.missileShooter(m), m.id, gameInt(w, "DeathBallCollideDamage"), damage_type::CRUSH);
    } else if (hasNormal(n1, n2)) {
        mirrorInWall(m, n1, n2);
        playAt(w, m, missile_sound::ForceOfNatureReflect);
        damageHitWall(ctx, m, gameInt(w, "DeathBallCollideDamage"), damage_type::CRUSH);
    }
}

void deathBallFragmentCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    if (t) {
        w.damage(ctx, *t, ctx.missileShooter(m), m.id, 20, damage_type::CRUSH);
        removeMissile(w, m);
    } else if (hasNormal(n1, n2)) {
        mirrorInWall(m, n1, n2);
        playAt(w, m, missile_sound::ForceOfNatureReflect);
        ctx.damageWallAt(m, 20, damage_type::CRUSH, m.newX, m.newY);
    } else {
        removeMissile(w, m);
    }
}

void spiderSpitCollide(Fight& ctx, ServerObject& m, ServerObject* t) {
    World& w = ctx.world;
    removeMissile(w, m);
    if (!t)
        return;
    playAt(w, m, missile_sound::WebGooHit);
    if (w.damage(ctx, *t, w.owningPlayer(&m), m.id, 0, damage_type::CRUSH) == 0)
        return;
    if (t->classes & (MONSTER | PLAYER))
        w.enchant(*t, enchant::SLOWED, 120, 3);
    if (t->playerData)
        w.queueMessage(informStringMessage("objcoll.c:WebbingSlow", 0), 1, t->id);
}

void wallReflectCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    if (t) {
        if (m.team != 0 && t->team == m.team)
            return;
        if (w.damage(ctx, *t, ctx.missileShooter(m), m.id, m.collideNumber1, damage_type::IMPACT) != 0)
            removeMissile(w, m);
    } else if (hasNormal(n1, n2)) {
        mirrorInWall(m, n1, n2);
    }
}

ServerObject* chakramItem(World& w, const ServerObject& m) {
    if (m.inventory.empty())
        return nullptr;
    ServerObject* item = w.objectById(m.inventory.front());
    return item && !item->destroyed() ? item : nullptr;
}

void chakramCollide(Fight& ctx, ServerObject& m, ServerObject* t, float n1, float n2) {
    World& w = ctx.world;
    ChakramData& c = *m.chakramData;
    ServerObject* item = chakramItem(w, m);
    if (!item) {
        removeMissile(w, m);
        return;
    }
    if (t && t->id == m.ownerId) {
        // The thrower catches it.
        std::erase(m.inventory, item->id);
        item->holderId = 0;
        w.clearOwner(*item);
        if (t->playerData)
            Items::of(ctx).putInInventory(*t, *item, true);
        playAt(w, m, missile_sound::ChakramCatch);
        removeMissile(w, m);
        return;
    }
    if (t && m.team != 0 && t->team == m.team)
        return;
    ServerObject* thrower = w.objectById(m.ownerId);
    if (!thrower || (thrower->flags & (DEAD | DESTROYED))) {
        ctx.dropChakram(m, *item, true);
        return;
    }
    const bool hadBounces = c.bounces > 0;
    if (t) {
        const std::optional<float> amount = weaponAmount(ctx, m, thrower, false);
        if (!amount || (t->flags & DEAD))
            return;
        const float scaled = applyModifiers(ctx, m, thrower, *t, *amount);
        w.damage(ctx, *t, thrower, m.id, wholeAmount(static_cast<double>(scaled) + 0.5), damage_type::BLADE);
        if (!(t->flags & (DEAD | DESTROYED)))
            c.lastHit = t->id;
        if (hadBounces)
            deflectMissile(m, *t);
        else
            ctx.turnBack(m);
        ctx.chakramNextAim(m, hadBounces, true);
        return;
    }
    if (!hasNormal(n1, n2))
        return;
    if (hadBounces)
        mirrorInWall(m, n1, n2);
    else
        ctx.turnBack(m);
    damageHitWall(ctx, m, 1, damage_type::BLADE);
    ctx.chakramNextAim(m, hadBounces, false);
}

void harpoonCollide(Fight& ctx, ServerObject& m, ServerObject* t) {
    World& w = ctx.world;
    ServerObject* owner = w.objectById(m.ownerId);
    if (!owner || !owner->playerData) {
        removeMissile(w, m);
        return;
    }
    if (t && (t == owner || (t->flags & (DEAD | DESTROYED))))
        return; // passed over
    const int amount = gameInt(w, "HarpoonDamage");
    if (t) {
        const int taken = w.damage(ctx, *t, w.owningPlayer(&m), m.id, amount, damage_type::IMPACT);
        const bool hooks =
            taken != 0 && (w.isEnemy(*owner, *t) || (w.friendlyFire != 0 && (t->classes & (MONSTER | PLAYER))));
        if (hooks) {
            owner->playerData->harpoonTarget = t->id;
            owner->playerData->harpoonCheckX = t->x;
            owner->playerData->harpoonCheckY = t->y;
            owner->playerData->harpoonCheckFrame = ctx.frame;
            m.flags |= NO_COLLIDE;
            if (t->playerData) {
                t->playerData->harpoonedAt = ctx.frame;
                t->playerData->harpoonedBy = owner->id;
            }
            playAt(w, *owner, missile_sound::HarpoonReel);
            w.seams->ability->harpoonHooked(ctx, *owner, *t);
            return;
        }
        w.seams->sound->hitSound(ctx, *t, owner, &m, damage_type::IMPACT);
    } else if (ctx.wallHit) {
        ctx.damageWallAt(m, amount, damage_type::IMPACT, m.newX, m.newY);
    }
    owner->playerData->harpoonTarget = 0;
    w.seams->ability->endAbility(w, *owner, abilityHarpoon);
    removeMissile(w, m);
    if (owner->playerData->harpoonBolt == m.id)
        owner->playerData->harpoonBolt = 0;
}

// Signs of a wall normal: (-,-), (-,+), (+,-), (+,+).
enum Sign : std::uint8_t { MM, MP, PM, PP };
struct NormalRule {
    std::uint8_t quarter = 0; // 0: always `a`; else `a` when the quarter has this bit
    Sign a = MM, b = MM;
};
constexpr NormalRule always(Sign s) {
    return {0, s, s};
}
constexpr NormalRule when(std::uint8_t q, Sign a, Sign b) {
    return {q, a, b};
}

// The normal by wall shape (rows) and the side of the cell the missile came
// from (columns: left, top, right, bottom).
constexpr std::array<std::array<NormalRule, 4>, 11> normalRules{{
    {always(MM), always(MM), always(PP), always(PP)},
    {always(MP), always(PM), always(PM), always(MP)},
    {when(2, MP, MM), when(1, MM, PM), when(1, PP, PM), when(4, MP, PP)},
    {when(2, MP, MM), when(1, MM, PM), always(PP), always(PP)},
    {always(MP), when(1, MM, PM), when(1, PP, PM), always(MP)},
    {always(MM), always(MM), when(1, PP, PM), when(4, MP, PP)},
    {when(2, MP, MM), always(PM), always(PM), when(4, MP, PP)},
    {when(1, PP, MP), when(1, MM, PM), when(1, PP, MP), when(1, PP, MP)},
    {when(1, MM, MP), when(1, MM, MP), when(1, PP, PM), when(1, MM, MP)},
    {when(4, PM, MM), when(4, PM, MM), when(4, PM, MM), when(4, MP, PP)},
    {when(2, MP, MM), when(2, PM, PP), when(2, PM, PP), when(2, PM, PP)},
}};

} // namespace

void mirrorInWall(ServerObject& m, float n1, float n2) {
    const float vx = m.vx, vy = m.vy;
    if (n1 * n2 > 0) {
        m.vx = -vy;
        m.vy = -vx;
    } else {
        m.vx = vy;
        m.vy = vx;
    }
}

// Walls wear by the amount alone, whatever its type.
void damageHitWall(Fight& ctx, ServerObject& m, int amount, int /*type*/) {
    if (!ctx.wallHit || !ctx.things)
        return;
    Walls{ctx.world, *ctx.things, ctx.rng, ctx.frame}.damageWall(ctx.hitWallX, ctx.hitWallY, amount, &m);
}

std::uint16_t messageCoordinate(float c) {
    if (!(c > 0))
        return 0;
    if (c >= 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(c);
}

void Fight::missileCollide(ServerObject& m, ServerObject* t, float n1, float n2) {
    switch (atomId(m.collideAtom)) {
        case atom::ArrowCollide:
            arrowCollide(*this, m, t);
            break;
        case atom::BoomCollide:
            boomCollide(*this, m, t, n1, n2);
            break;
        case atom::ChakramInMotionCollide:
            if (m.chakramData)
                chakramCollide(*this, m, t, n1, n2);
            else
                removeMissile(world, m);
            break;
        case atom::DeathBallCollide:
            deathBallCollide(*this, m, t, n1, n2);
            break;
        case atom::DeathBallFragmentCollide:
            deathBallFragmentCollide(*this, m, t, n1, n2);
            break;
        case atom::HarpoonCollide:
            harpoonCollide(*this, m, t);
            break;
        case atom::MonsterArrowCollide:
            monsterArrowCollide(*this, m, t);
            break;
        case atom::PixieCollide:
            pixieCollide(*this, m, t, n1, n2);
            break;
        case atom::ProjectileCollide:
            projectileCollide(*this, m, t);
            break;
        case atom::SparkExplosionCollide:
            sparkExplosionCollide(*this, m, t);
            break;
        case atom::SpellProjectileCollide:
            spellProjectileCollide(*this, m, t, n1, n2);
            break;
        case atom::SpiderSpitCollide:
            spiderSpitCollide(*this, m, t);
            break;
        case atom::WallReflectCollide:
        case atom::YellowStarShotCollide:
            wallReflectCollide(*this, m, t, n1, n2);
            break;
        default:
            removeMissile(world, m);
            break;
    }
}

ServerObject* Fight::missileShooter(ServerObject& m) {
    std::uint32_t id = m.ownerId;
    if (id == 0)
        return nullptr;
    ServerObject* last = nullptr;
    for (std::uint32_t looked = 0; looked < ownerChainLimit; ++looked) {
        ServerObject* o = world.objectById(id);
        if (!o)
            return nullptr;
        if (o->playerData || o->ownerId == 0)
            return o;
        last = o;
        id = o->ownerId;
    }
    return last;
}

void Fight::damageWallAt(ServerObject& m, int amount, int /*type*/, float x, float y) {
    if (!things)
        return;
    const std::int32_t cx = qor::floatToInt32(x * oneTwentyThird), cy = qor::floatToInt32(y * oneTwentyThird);
    Walls{world, *things, rng, frame}.damageWall(cx, cy, amount, &m);
}

void Fight::turnBack(ServerObject& m) {
    const int turn = qor::uniformInt(rng, -64, 64);
    const auto dir = static_cast<std::uint8_t>(directionOf(m.vx, m.vy) + 128 + turn);
    const qor::DirectionVector v = directionVector(dir);
    m.vx = v.x * m.speed;
    m.vy = v.y * m.speed;
    m.x = m.newX = m.prevX;
    m.y = m.newY = m.prevY;
}

void Fight::dropChakram(ServerObject& chakram, ServerObject& item, bool asDrop) {
    const Items items = Items::of(*this);
    if (asDrop) {
        items.drop(chakram, item, chakram.x, chakram.y);
    } else {
        items.takeOutOfInventory(chakram, item);
        items.placeOnGround(item, chakram.x, chakram.y);
    }
    removeMissile(world, chakram);
}

void Fight::chakramNextAim(ServerObject& m, bool hadBounces, bool hitObject) {
    ChakramData& c = *m.chakramData;
    auto fall = [&] {
        ServerObject* item = chakramItem(world, m);
        if (!item) {
            removeMissile(world, m);
            return;
        }
        if (hitObject)
            playAt(world, m, missile_sound::ChakramFallToGround);
        dropChakram(m, *item, !hitObject);
    };
    auto goHome = [&] {
        c.state = 0;
        c.target = m.ownerId;
    };
    if (hadBounces) {
        --c.bounces;
        if (c.state == 1) {
            fall();
            return;
        }
        if (c.bounces == 0) {
            goHome();
            return;
        }
    } else if (c.state == 1) {
        fall();
        return;
    } else if (c.state != 0) {
        goHome();
        return;
    } else {
        c.state = 2;
    }
    // The nearest foe in sight within reach, other than the thrower and the
    // last one hit.
    std::vector<std::pair<float, ServerObject*>> near;
    const GridBox area{m.x - chakramSearchRange, m.y - chakramSearchRange, m.x + chakramSearchRange,
                       m.y + chakramSearchRange};
    world.objectGrid.query(area, ObjectGrid::CellList::Centre, [&](ServerObject& o) {
        if (!(o.classes & (MONSTER | PLAYER | MONSTERGENERATOR)) || (o.flags & (DEAD | DESTROYED)) || o.deleted ||
            (o.enchantments & (1u << enchant::INVISIBLE)) || o.id == m.ownerId || o.id == c.lastHit || o.holderId != 0)
            return true;
        const float dx = o.x - m.x, dy = o.y - m.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 <= chakramSearchRange * chakramSearchRange)
            near.emplace_back(d2, &o);
        return true;
    });
    ServerObject* best = nullptr;
    float bestD2 = std::numeric_limits<float>::max();
    for (const auto& [d2, o] : near)
        if (d2 < bestD2 && world.canSee(m, *o)) {
            bestD2 = d2;
            best = o;
        }
    if (!best)
        return;
    c.state = 2;
    c.target = best->id;
    const float dx = best->x - m.x, dy = best->y - m.y;
    const float d = std::sqrt(dx * dx + dy * dy) + 0.1f;
    m.vx = dx / d * m.speed;
    m.vy = dy / d * m.speed;
}

bool World::wallBounceNormal(float hitX, float hitY, std::int32_t cellX, std::int32_t cellY, float fromX, float fromY,
                             float& n1, float& n2) const {
    n1 = n2 = 0;
    const std::int32_t lx = qor::floatToInt32(fromX - static_cast<float>(cellX * 23));
    const std::int32_t ly = qor::floatToInt32(fromY - static_cast<float>(cellY * 23));
    int side = 0;
    if (ly < lx)
        side = ly < 22 - lx ? 1 : 2;
    else
        side = ly >= 22 - lx ? 3 : 0;
    const std::int32_t hx = qor::floatToInt32(hitX) % 23, hy = qor::floatToInt32(hitY) % 23;
    std::uint8_t quarter = 0;
    if (hx < 11.5f)
        quarter = hy < 11.5f ? 2 : 8;
    else
        quarter = hy < 11.5f ? 1 : 4;
    const std::int32_t shape = wallShapeAt(cellX, cellY, shape_mode::Windows);
    if (shape < 0 || shape > 10)
        return false;
    const NormalRule& rule = normalRules[static_cast<std::size_t>(shape)][static_cast<std::size_t>(side)];
    const Sign s = (rule.quarter == 0 || (quarter & rule.quarter)) ? rule.a : rule.b;
    constexpr float k = 0.7071f;
    n1 = (s == PM || s == PP) ? k : -k;
    n2 = (s == MP || s == PP) ? k : -k;
    return true;
}

} // namespace qor::server
