#include "server/combat/damage.h"
#include "server/combat/combat_rules.h"

#include "server/world/directions.h"
#include "server/world/mode_hooks.h"
#include "server/world/summons.h"
#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/tables/modifier_db.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t soundInvulnerable = 71;
constexpr std::uint32_t soundProtectFire = 104;
constexpr std::uint32_t soundProtectElectric = 108;
constexpr std::uint32_t soundShocked = 135;
constexpr std::uint32_t soundShieldRepelled = 131;
constexpr std::uint32_t soundDrainHealth = 163;
constexpr std::uint32_t soundGeneratorHurt = 1001;
constexpr std::uint16_t materialMetal = 0x10;
constexpr std::uint32_t magicMissile = 1u << 1; // missile subclass MAGIC
constexpr std::uint32_t keepsOwnerMissile = 1u << 6;
constexpr std::uint32_t reflectiveShield = 27; // enchantment bit
constexpr std::uint32_t soundReflectiveShield = 122;
constexpr std::uint32_t soundHitMetalShield = 878;
constexpr std::uint8_t fxVioletSparks = 0x84;
constexpr std::uint32_t fixedShareArmour = 1u << 25; // conducts a fixed share, whatever its type

bool isFireGroup(int type) {
    return type == damage_type::FLAME || type == damage_type::EXPLOSION || type == damage_type::LAVA;
}
bool isElectricGroup(int type) {
    return type == damage_type::ELECTRIC || type == damage_type::AIRBORNE_ELECTRIC;
}
bool isBurningGroup(int type) {
    return isFireGroup(type) || type == damage_type::DISPEL_UNDEAD || type == damage_type::PLASMA;
}
bool isCreature(const ServerObject& o) {
    return o.hasClass(MONSTER | PLAYER);
}
bool hasEnchant(const ServerObject& o, std::uint32_t bit) {
    return (o.enchantments >> bit) & 1u;
}
void playAt(World& w, const ServerObject& o, std::uint32_t sound) {
    w.seams->sound->playSound(w, o, sound);
}

std::uint16_t truncU16(float v) {
    return static_cast<std::uint16_t>(floatToInt32(v));
}

// A fire or electric hit less its protection; never 0, INT_MIN when out of range.
int protectedAmount(int amount, float p) {
    const double product = static_cast<double>(static_cast<float>(static_cast<double>(amount) * (1.0 - p)));
    int result = floatToInt32(product);
    if (result == 0)
        result = 1;
    return result;
}

// A skeleton with its shield up, past the middle of the raising, stops a
// blow from in front.
bool skeletonBlocks(const ServerObject& skeleton, const ServerObject& hitter) {
    const MonsterData* md = skeleton.monsterData.get();
    if (!md || md->stack[static_cast<std::size_t>(md->top)].kind != ai::ACTION_BLOCK_ATTACK)
        return false;
    if (!(sideOfFacing(static_cast<std::uint8_t>(skeleton.facing), skeleton.x, skeleton.y, hitter.prevX, hitter.prevY) &
          1))
        return false;
    const std::uint8_t frames = md->animations[aiActionKind(skeleton) & 15u].frames;
    return md->animFrame * 2 > frames;
}

// Twice a hit; INT_MIN when that leaves the 32-bit range.
int doubled(int amount) {
    const std::int64_t v = static_cast<std::int64_t>(amount) * 2;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<int>(v);
}

} // namespace

int fieldGuideIndex(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    for (int i = 1; i <= 40; ++i)
        if (auto summon = summonTypeName(i); summon && *summon == name)
            return i;
    return 0;
}

int scaledAmount(double amount, double factor) {
    return floatToInt32(static_cast<double>(static_cast<float>(amount * factor)));
}

bool isDirectBlow(const ServerObject& source, const ServerObject* weapon) {
    if (!weapon)
        return source.hasClass(PLAYER) || (source.hasClass(MONSTER) && (source.subclasses & monster_subclass::NPC));
    if (weapon->hasClass(WAND)) {
        if (weapon->subclasses & weapon_subclass::MAGIC_STAVES)
            return weapon->swingReady != 0;
        return true;
    }
    constexpr std::uint32_t ranged = weapon_subclass::QUIVER | weapon_subclass::BOW | weapon_subclass::CROSSBOW |
                                     weapon_subclass::ARROW | weapon_subclass::BOLT | weapon_subclass::CHAKRAM |
                                     weapon_subclass::SHURIKEN | weapon_subclass::MAGIC_STAVES;
    if (weapon->hasClass(WEAPON) && !(weapon->subclasses & ranged))
        return true;
    return weapon->hasClass(MONSTER);
}

int carryFraction(ServerObject& target, float x) {
    float* carry = nullptr;
    if (target.playerData)
        carry = &target.playerData->damageCarry;
    else if (target.monsterData && (target.subclasses & monster_subclass::NPC))
        carry = &target.monsterData->damageCarry;
    if (!carry)
        return floatToInt32(x);
    const double sum = static_cast<double>(x) + static_cast<double>(*carry);
    const int whole = floatToInt32(sum);
    *carry = static_cast<float>(sum - static_cast<double>(whole));
    return whole;
}

float World::protection(Fight& ctx, ServerObject& target, int enchantment, const char* ruleName) {
    const int kind = enchantment == static_cast<int>(enchant::PROTECT_FROM_FIRE) ? 0 : 1;
    float p = seams->item->equipmentModifierSum(ctx, target, kind);
    if (!(p <= 0.5f))
        p = 0.5f; // also a NaN from a table
    if (p < 0)
        p = 0;
    if (enchantment >= 0 && enchantment < 32 && hasEnchant(target, static_cast<std::uint32_t>(enchantment))) {
        const std::uint8_t power = target.enchantPower[static_cast<std::size_t>(enchantment)];
        p += gameNumber(ruleName, power > 0 ? power - 1u : 0u);
        if (!(p <= 0.6f))
            p = 0.6f;
        if (p < 0)
            p = 0;
    }
    return p;
}

int World::damage(Fight& ctx, ServerObject& target, ServerObject* source, std::uint32_t weaponId, int amount,
                  int type) {
    ServerObject* weapon = weaponId ? objectById(weaponId) : nullptr;
    if (ctx.modeHooks && (target.watchBits & watch_bit::Damage)) {
        if (!ctx.modeHooks->damage(ctx, target, source, weapon, amount, type))
            return 0;
    }
    if (target.playerData)
        return playerDamage(ctx, target, source, weapon, amount, type);

    switch (atomId(target.damageAtom)) {
        case atom::PlayerDamage:
            return playerDamage(ctx, target, source, weapon, amount, type);
        case atom::BallDamage:
            return 0;
        case atom::WeaponDamage:
            if (!target.hasClass(WAND | WEAPON))
                return 0;
            if (target.health == 0 && type != damage_type::LAVA) // an item's health is its durability
                return 0;
            return applyDamage(ctx, target, source, weapon, amount, type);
        case atom::ArmorDamage:
            if (!target.hasClass(ARMOR))
                return 0;
            if (target.health != 0) {
                if (type == damage_type::CRUSH && (target.material & materialMetal))
                    amount = doubled(amount);
            } else if (type != damage_type::LAVA) {
                amount = 0;
            }
            if (amount == 0)
                return 0;
            return applyDamage(ctx, target, source, weapon, amount, type);
        case atom::MechGolemDamage:
            if (isElectricGroup(type))
                amount = doubled(amount);
            return applyDamage(ctx, target, source, weapon, amount, type);
        case atom::FlammableDamage:
            if (isFireGroup(type))
                amount = 9999999;
            return applyDamage(ctx, target, source, weapon, amount, type);
        case atom::BlackPowderDamage:
            if (type == damage_type::BLADE || type == damage_type::FLAME || type == damage_type::CRUSH ||
                type == damage_type::LAVA)
                return applyDamage(ctx, target, source, weapon, 999999, type);
            return 0;
        case atom::SkeletonDamage:
            if (hasEnchant(target, enchant::INVULNERABLE)) {
                if (ctx.frame % 4 == 0)
                    playAt(*this, target, soundInvulnerable);
                return 1;
            }
            if (source && skeletonBlocks(target, weapon ? *weapon : *source)) {
                playAt(*this, target, soundHitMetalShield);
                return 1;
            }
            return applyDamage(ctx, target, source, weapon, amount, type);
        case atom::MonsterGeneratorDamage: {
            if (target.hasFlag(DEAD | DESTROYED))
                return 0;
            if (ctx.frame - target.lastHurtFrame > 20 || ctx.frame % 30 == 0) {
                float px = target.x, py = target.y;
                if (weapon) {
                    const float dx = static_cast<float>(static_cast<double>(weapon->x - target.x) + 0.01);
                    const float dy = static_cast<float>(static_cast<double>(weapon->y - target.y) + 0.01);
                    const float d = std::sqrt(dx * dx + dy * dy);
                    px = target.x + dx / d * 22.0f;
                    py = target.y + dy / d * 22.0f;
                }
                std::vector<std::uint8_t> b{0xF0, 0x1A};
                qor::appendU16(b, truncU16(px));
                qor::appendU16(b, truncU16(py));
                queueMessage(std::move(b), 0, 0);
                playAt(*this, target, soundGeneratorHurt);
            }
            const std::uint16_t before = target.health;
            const int result = applyDamage(ctx, target, source, weapon, amount, type);
            if (target.health < before && target.generatorData && target.generatorData->handlers[0].atom)
                seams->script->runScriptHandler(ctx, target.generatorData->handlers[0], source ? source->id : 0,
                                                target.id);
            if (!target.hasFlag(DEAD | DESTROYED)) {
                const int third = floatToInt32(static_cast<float>(target.maxHealth * 0.333));
                const int twoThirds = floatToInt32(static_cast<float>(target.maxHealth * 0.666));
                if (target.health <= third) {
                    target.damageStage = static_cast<std::uint16_t>((target.damageStage | 0x200) & ~0x100);
                    target.resendMask = -1;
                } else if (target.health <= twoThirds && !(target.damageStage & 0x100)) {
                    target.damageStage |= 0x100;
                    target.resendMask = -1;
                }
            }
            return result;
        }
        default:
            return applyDamage(ctx, target, source, weapon, amount, type);
    }
}

int World::applyDamage(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int amount,
                       int type) {
    if (hasEnchant(target, enchant::INVULNERABLE)) {
        if (ctx.frame % 4 == 0)
            playAt(*this, target, soundInvulnerable);
        return 1;
    }
    MonsterData* md = target.monsterData.get();
    if (md) {
        md->hitKind = 0;
        if (isBurningGroup(type))
            md->status |= monster_status::ON_FIRE;
    }
    if (target.hasFlag(DEAD)) {
        if (atomIs(target.typeAtom, "Zombie") || atomIs(target.typeAtom, "VileZombie")) {
            target.referenceId = weapon ? weapon->id : (source ? source->id : 0);
            target.lastDamageType = static_cast<std::uint8_t>(type);
            target.lastHurtFrame = ctx.frame;
        }
        return 1;
    }
    if (!friendlyFire && source) {
        ServerObject* top = owningPlayer(source);
        if (top && isCreature(*top) && !isEnemy(*top, target)) {
            const bool selfHarm = top == &target && !(flags & world_flag::Quest);
            if (!selfHarm)
                return 1;
        }
    }
    if (source && weapon) {
        if (isCreature(target) && !isEnemy(*source, target) && isDirectBlow(*source, weapon) &&
            !(weapon->hasClass(WEAPON) && (weapon->subclasses & weapon_subclass::HAMMER)))
            return 1;
        if (target.hasFlag(NO_UPDATE))
            return 1;
        if (hasEnchant(target, enchant::SHOCK) && isCreature(*source) && isDirectBlow(*source, weapon)) {
            playAt(*this, *source, soundShocked);
            endEnchantment(target, enchant::SHOCK);
            damage(ctx, *source, &target, 0, floatToInt32(gameNumber("ShockDamage", 4)), damage_type::ELECTRIC);
            if (source->playerData)
                setPlayerAction(*source, 23, ctx.frame);
        }
    } else if (target.hasFlag(NO_UPDATE)) {
        return 1;
    }
    if (target.hasClass(MONSTER)) {
        if ((target.subclasses & creature_subclass::IMMUNE_POISON) && type == damage_type::POISON)
            return 1;
        if (target.subclasses & creature_subclass::IMMUNE_FIRE) {
            if (type == damage_type::FLAME || type == damage_type::LAVA)
                return 1;
            if (type == damage_type::EXPLOSION)
                amount /= 2;
        }
        if ((target.subclasses & creature_subclass::IMMUNE_ELECTRICITY) && isElectricGroup(type))
            return 1;
    }
    if (isFireGroup(type)) {
        const float p = protection(ctx, target, enchant::PROTECT_FROM_FIRE, "FireSpellProtection");
        amount = protectedAmount(amount, p);
        if (p != 0 && ctx.frame % 4 == 0)
            playAt(*this, target, soundProtectFire);
        if (!source) {
            target.lastHitX = target.lastHitY = 0;
            if (type == damage_type::LAVA)
                endEnchantment(target, enchant::INVISIBLE);
        }
    } else if (isElectricGroup(type)) {
        const float p = protection(ctx, target, enchant::PROTECT_FROM_ELECTRICITY, "ElectricitySpellProtection");
        amount = protectedAmount(amount, p);
        if (p != 0 && ctx.frame % 4 == 0)
            playAt(*this, target, soundProtectElectric);
        if (!source)
            target.lastHitX = target.lastHitY = 0;
        if (md && target.hasClass(MONSTER) && (target.subclasses & monster_subclass::NPC) && !target.playerData)
            md->electricMark = 2;
    }

    // The hit record.
    bool kindSet = false;
    if (source && weapon) {
        const ServerObject& from = weapon->hasClass(WAND | WEAPON) ? *source : *weapon;
        target.lastHitX = from.prevX;
        target.lastHitY = from.prevY;
        if (weapon != source && md) {
            md->hitKind = 1;
            md->hitDetail = weapon->typeId;
            kindSet = true;
        }
        target.referenceId = weapon->id;
    } else if (source) {
        target.lastHitX = source->prevX;
        target.lastHitY = source->prevY;
        if ((type == damage_type::CRUSH || type == damage_type::CLAW) && md) {
            md->hitKind = 1;
            md->hitDetail = source->typeId;
            kindSet = true;
        }
        target.referenceId = source->id;
    } else {
        target.lastHitX = target.lastHitY = 0;
        target.referenceId = weapon ? weapon->id : 0;
    }
    if (source)
        endEnchantment(target, enchant::INVISIBLE);
    target.lastDamageType = static_cast<std::uint8_t>(type);
    target.lastHurtFrame = ctx.frame;
    if (md) {
        md->status |= monster_status::INJURED;
        if (!kindSet) {
            md->hitKind = 2;
            md->hitDetail = static_cast<std::uint16_t>(type);
        }
    }

    if (weapon && weapon->hasClass(WAND | WEAPON))
        seams->item->wearWeapon(ctx, *weapon, amount);
    seams->sound->hitSound(ctx, target, source, weapon, type);

    if (source && isCreature(target) && hasEnchant(*source, enchant::VAMPIRISM)) {
        if (weapon)
            playAt(*this, *weapon, soundDrainHealth);
        const std::uint8_t power = source->enchantPower[enchant::VAMPIRISM];
        const double coeff = gameNumber("VampirismCoeff", power > 0 ? power - 1u : 0u);
        int healed = static_cast<std::uint16_t>(scaledAmount(amount, coeff));
        if (healed < 1)
            healed = 1;
        heal(*source, healed);
        std::vector<std::uint8_t> b{0xA2};
        qor::appendU16(b, truncU16(source->x));
        qor::appendU16(b, truncU16(source->y));
        qor::appendU16(b, truncU16(target.x));
        qor::appendU16(b, truncU16(target.y));
        qor::appendU16(b, static_cast<std::uint32_t>(healed));
        queueMessage(std::move(b), 0, 0);
    }

    seams->mode->dropBallOnHit(ctx, target, amount);
    if (target.playerData && amount >= 20 && target.playerData->action != 1 && target.playerData->action != 15)
        setPlayerAction(target, 30, ctx.frame);

    // Field guides: a player who has learnt the creature hits harder.
    if ((flags & (world_flag::Quest | world_flag::Solo)) && source && source->hasClass(PLAYER) && source->playerData &&
        target.hasClass(MONSTER) && target.typeAtom) {
        const int guide = fieldGuideIndex(target.typeAtom->name);
        if (guide > 0 && source->playerData->guideEntries[static_cast<std::size_t>(guide)])
            amount = floatToInt32(static_cast<double>(amount) * gameNumber("FieldGuideDamageBonus") + 0.5);
    }

    // First strike of the monster behind the hit.
    if (source) {
        ServerObject* striker = source->hasClass(MONSTER) ? source : nullptr;
        if (!striker && source->ownerId) {
            ServerObject* owner = objectById(source->ownerId);
            if (owner && owner->hasClass(MONSTER))
                striker = owner;
        }
        if (striker && striker->monsterData && striker->monsterData->firstStrikeFrame == 0 && isEnemy(*striker, target))
            striker->monsterData->firstStrikeFrame = ctx.frame;
    }

    if (hasEnchant(target, enchant::SHIELD) && type != damage_type::POISON &&
        !(type == damage_type::MANA_BOMB && source == &target)) {
        shieldAbsorb(ctx, target, amount, type, weapon ? weapon : source);
        if (amount == 0)
            return 0;
    }
    killObject(ctx, target, amount);
    return 1;
}

void World::shieldAbsorb(Fight& ctx, ServerObject& target, int& amount, int type, ServerObject* hitter) {
    playAt(*this, target, soundShieldRepelled);
    if (amount < static_cast<int>(target.health)) {
        amount /= 2;
        if (amount < 1)
            amount = 1;
        drainShield(ctx, target, amount);
    } else {
        // A lethal hit leaves 2; a player blocking it face on takes 1 of those.
        target.health = 2;
        target.resendMask = -1;
        const bool blockedFaceOn =
            target.playerData && target.playerData->action == 16 && hitter &&
            (sideOfFacing(static_cast<std::uint8_t>(target.facing), target.x, target.y, hitter->x, hitter->y) & 1);
        amount = blockedFaceOn ? 1 : 0;
        drainShield(ctx, target, 999999);
    }
    target.referenceId = hitter ? hitter->id : 0;
    target.lastDamageType = static_cast<std::uint8_t>(type);
    target.lastHurtFrame = ctx.frame;
}

void World::drainShield(Fight& ctx, ServerObject& target, int amount) {
    if (target.hasFlag(DEAD | DESTROYED) || !seams->lasting->drainShieldSpell(ctx, target, amount))
        endEnchantment(target, enchant::SHIELD);
}

bool World::blocked(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, ServerObject& hitter,
                    int amount, int type) {
    const auto named = [&](const char* n) { return atomIs(hitter.typeAtom, n); };
    if (named("LargeFist") || named("MediumFist") || named("Meteor") || named("SmallFist") ||
        (weapon && (named("SmallToxicCloud") || named("ToxicCloud"))))
        return false;
    const ServerObject* holder = hitter.holderId ? objectById(hitter.holderId) : nullptr;
    const ServerObject& ref = holder ? *holder : hitter;
    if (!(sideOfFacing(static_cast<std::uint8_t>(target.facing), target.x, target.y, ref.x, ref.y) & 1))
        return false;
    PlayerData* pd = target.playerData.get();
    MonsterData* md = target.monsterData.get();
    const std::uint32_t weaponKinds = pd ? pd->weaponClasses : (md ? md->weaponClasses : 0);
    const std::uint32_t armourKinds = pd ? pd->armourClasses : (md ? md->armourClasses : 0);
    bool shieldUp = false, swordParry = false, staffParry = false;
    if (pd) {
        const std::uint8_t a = pd->action;
        shieldUp = a == 16;
        swordParry = a == 18 || a == 19 || a == 20 || a == 13;
        staffParry = a == 13 || a == 21;
    } else if (md) {
        const std::int32_t top = md->stack[static_cast<std::size_t>(md->top)].kind;
        shieldUp = top == ai::ACTION_BLOCK_ATTACK;
        swordParry = staffParry = top == ai::ACTION_IDLE || top == ai::ACTION_WAIT || top == ai::ACTION_GUARD ||
                                  top == ai::ACTION_FACE_LOCATION || top == ai::ACTION_FACE_OBJECT ||
                                  top == ai::ACTION_WEAPON_BLOCK || top == ai::ACTION_FACE_ANGLE;
    }
    const bool missile = hitter.hasClass(MISSILE);
    const auto turnBack = [&] {
        deflectMissile(hitter, target);
        if (!(hitter.subclasses & magicMissile)) {
            hitter.ownerId = target.id;
            objectGrid.refreshPlainMark(hitter);
        }
    };
    std::uint32_t blockingSubclass = 0;
    bool asWeapon = true;
    if (shieldUp && (armourKinds & (0x1000000u | 0x2000000u)) && !isElectricGroup(type)) {
        playAt(*this, target, 878);
        if (missile && !(hitter.subclasses & 0x70u))
            turnBack();
        blockingSubclass = 0x2; // SHIELD
        asWeapon = false;
    } else if (swordParry && (weaponKinds & 0x400u) &&
               (missile || type == damage_type::BLADE || type == damage_type::IMPACT)) {
        if (missile)
            turnBack();
        playAt(*this, target, 890);
        if (pd)
            setPlayerAction(target, static_cast<std::uint8_t>(qor::uniformInt(ctx.rng, 18, 20)), ctx.frame);
        else
            pushWeaponBlock(ctx, target);
        blockingSubclass = weapon_subclass::GREAT_SWORD;
    } else if (staffParry && (weaponKinds & 0x7FF8000u) && !missile &&
               (type == damage_type::BLADE || type == damage_type::IMPACT)) {
        playAt(*this, target, 894);
        if (pd)
            setPlayerAction(target, 21, ctx.frame);
        else
            pushWeaponBlock(ctx, target);
        blockingSubclass = 0x7FF8000u; // STAFF to STAFF_OBLIVION_ORB
    } else {
        return false;
    }
    for (std::uint32_t id : std::vector<std::uint32_t>(target.inventory)) {
        ServerObject* item = objectById(id);
        if (!item || !item->hasFlag(EQUIPPED) || !(item->subclasses & blockingSubclass))
            continue;
        if (!ctx.things)
            return true;
        seams->item->damageItem(ctx, *item, source, &hitter, type,
                                scaledAmount(amount, gameNumber("ItemDamageFromBlockPercentage")), asWeapon);
        if (pd)
            setPlayerAction(target, 13, ctx.frame);
        else
            aiPopAction(ctx, target);
        break;
    }
    return true;
}

void deflectMissile(ServerObject& missile, const ServerObject& deflector) {
    missile.facing = static_cast<std::uint16_t>((missile.facing + 128) & 0xFF);
    missile.resendMask = -1;
    missile.newX = missile.prevX;
    missile.newY = missile.prevY;
    const double dx = static_cast<double>(missile.x) - deflector.x, dy = static_cast<double>(missile.y) - deflector.y;
    const float len = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    const double nx = dx / (static_cast<double>(len) + 0.1), ny = dy / (static_cast<double>(len) + 0.1);
    const double along = missile.vx * nx + missile.vy * ny;
    missile.vx = static_cast<float>(missile.vx - 2.0 * along * nx);
    missile.vy = static_cast<float>(missile.vy - 2.0 * along * ny);
}

void pushWeaponBlock(Fight& ctx, ServerObject& npc) {
    const MonsterData* m = npc.monsterData.get();
    if (m && m->stack[static_cast<std::size_t>(m->top)].kind != ai::ACTION_WEAPON_BLOCK)
        aiPushAction(ctx, npc, ai::ACTION_WEAPON_BLOCK);
}

int World::playerDamage(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int amount,
                        int type) {
    if (target.hasFlag(DEAD | NO_UPDATE))
        return 0;
    if (hasEnchant(target, enchant::INVULNERABLE)) {
        if (ctx.frame % 4 == 0)
            playAt(*this, target, soundInvulnerable);
        return 1;
    }
    if ((flags & (world_flag::Solo | world_flag::StaticAsObjects)) && target.hasClass(PLAYER) && source &&
        owningPlayer(source) == &target && type != damage_type::MANA_BOMB)
        return 0;
    PlayerData* pd = target.playerData.get();
    MonsterData* md = nullptr;
    if (!pd) {
        if (!(target.hasClass(MONSTER) && (target.subclasses & monster_subclass::NPC) && target.monsterData))
            return 0;
        md = target.monsterData.get();
        md->hitKind = 0;
    } else {
        if (pd->stateFlags & 0x1)
            return 0;
        pd->hitKind = 0;
        if (pd->stateFlags & 0x2) // a hurt player stops following another object
            seams->team->stopWatching(ctx, target);
    }
    std::uint8_t& hitKind = pd ? pd->hitKind : md->hitKind;
    std::uint16_t& hitDetail = pd ? pd->hitDetail : md->hitDetail;
    const float armour = pd ? pd->armorValue : md->armorValue;
    ServerObject* hitter = weapon ? weapon : source;
    if (hitter && hasEnchant(target, reflectiveShield) && reflected(ctx, target, *hitter, type))
        return 0;

    // The hitter is recorded.
    if (source && weapon && weapon != source) {
        hitKind = 1;
        hitDetail = weapon->typeId;
    } else if (source && !weapon && (type == damage_type::CRUSH || type == damage_type::CLAW)) {
        hitKind = 1;
        hitDetail = source->typeId;
    }
    if (source && type != damage_type::MANA_BOMB && hitter &&
        blocked(ctx, target, source, weapon, *hitter, amount, type))
        return 0;

    // Armour by damage type: what it stops, or what goes through it, wears it.
    const double a = static_cast<double>(amount);
    int taken = amount;
    // What the armour stopped; a hostile amount near the integer limits
    // saturates rather than overflowing.
    const auto stopped = [&] {
        const std::int64_t d = static_cast<std::int64_t>(amount) - taken;
        return static_cast<int>(
            std::clamp<std::int64_t>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    switch (type) {
        case damage_type::BLADE:
        case damage_type::IMPALE:
        case damage_type::EXPLOSION:
        case damage_type::BITE:
        case damage_type::CLAW:
        case damage_type::IMPACT:
            taken = carryFraction(target, static_cast<float>((1.0 - static_cast<double>(armour)) * a));
            wearArmour(ctx, target, source, weapon, stopped(), type);
            break;
        case damage_type::CRUSH:
            taken = carryFraction(target, static_cast<float>((1.0 - static_cast<double>(armour) * 0.5) * a));
            wearArmour(ctx, target, source, weapon, stopped(), type);
            break;
        case damage_type::ELECTRIC:
        case damage_type::AIRBORNE_ELECTRIC:
            taken = carryFraction(target, static_cast<float>(static_cast<double>(electricFactor(ctx, target)) * a));
            wearArmour(ctx, target, source, weapon, amount, type);
            break;
        case damage_type::FLAME:
        case damage_type::LAVA:
            wearArmour(ctx, target, source, weapon, amount, type);
            break;
        default:
            break;
    }
    if (type != damage_type::DEATH_MAGIC && hitKind == 0) {
        hitKind = 2;
        hitDetail = static_cast<std::uint16_t>(type);
    }
    if (amount > 0 && taken == 0)
        taken = 1;
    amount = taken;

    if (playerProtection && target.hasClass(PLAYER))
        return 1;
    if (flags & world_flag::Quest) {
        const int before = amount;
        amount = scaledAmount(amount, questDamageFactor);
        if (before > 0 && amount <= 0)
            amount = 1;
    } else if (playerDamageFactor > 0 && target.hasClass(PLAYER)) {
        const int before = amount;
        amount = scaledAmount(amount, playerDamageFactor);
        if (before > 0 && amount <= 0)
            amount = 1;
    }
    return applyDamage(ctx, target, source, weapon, amount, type);
}

bool World::reflected(Fight& ctx, ServerObject& target, ServerObject& hitter, int type) {
    if (!(sideOfFacing(static_cast<std::uint8_t>(target.facing), target.x, target.y, hitter.x, hitter.y) & 1))
        return false;
    if (hitter.hasClass(MISSILE)) {
        deflectMissile(hitter, target);
        if (hitter.subclasses & magicMissile)
            seams->collision->reflectMissile(ctx, hitter, target, ctx.frame);
        if (!(hitter.subclasses & keepsOwnerMissile))
            changeOwner(&target, hitter);
    } else if (type != damage_type::ZAP_RAY && type != damage_type::AIRBORNE_ELECTRIC) {
        return false;
    }
    if (type == damage_type::ZAP_RAY)
        queuePointMessage(fxVioletSparks, target.x, target.y);
    playAt(*this, target, soundReflectiveShield);
    return true;
}

void World::wearArmour(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int amount,
                       int type) {
    float total = 0;
    if (target.playerData)
        total = target.playerData->armorValue;
    else if (target.monsterData && target.hasClass(MONSTER) && (target.subclasses & monster_subclass::NPC))
        total = target.monsterData->armorValue;
    else
        return;
    if (!ctx.things || !ctx.modifiers)
        return;
    for (std::uint32_t id : std::vector<std::uint32_t>(target.inventory)) {
        ServerObject* item = objectById(id);
        if (!item || item->holderId != target.id || !item->hasClass(ARMOR) || !item->hasFlag(EQUIPPED))
            continue;
        const float value = seams->combat->armourWeight(ctx, *item);
        int share = 0;
        if (value > 0 && total > 0 && amount > 0)
            share = floatToInt32(static_cast<float>(static_cast<double>(amount) * value / total));
        seams->item->damageItem(ctx, *item, source, weapon, type, share, false);
    }
}

float World::electricFactor(Fight& ctx, ServerObject& target) {
    float factor = 1.0f;
    const qor::things::Modifier* plain = ctx.modifiers ? ctx.modifiers->find("Material7") : nullptr;
    for (std::uint32_t id : target.inventory) {
        const ServerObject* item = objectById(id);
        if (!item || !item->hasClass(ARMOR) || !item->hasFlag(EQUIPPED) || !(item->material & materialMetal))
            continue;
        if (plain && item->modifiers[1] == plain->id)
            continue;
        if (item->subclasses & fixedShareArmour) {
            factor += 0.15f;
        } else if (ctx.modifiers && item->typeAtom) {
            if (const qor::things::ItemDef* def = ctx.modifiers->armor(item->typeAtom->name))
                factor += def->armorValue;
        }
    }
    return factor;
}

float CombatRules::armourWeight(Fight& ctx, const ServerObject& item) {
    if (!ctx.modifiers || !item.typeAtom)
        return 0;
    const qor::things::ItemDef* def = ctx.modifiers->armor(item.typeAtom->name);
    return def ? def->armorValue : 0;
}

} // namespace qor::server
