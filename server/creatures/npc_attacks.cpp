// An NPC's attack with what it wields, one step a frame while the AI keeps
// the attack on top of its stack. The attack is timed with the player
// animations from the frame it started (the creature's `timer`); the step
// last acted on keeps a blow or a shot from landing twice.

#include "server/creatures/npc_attacks.h"
#include "server/creatures/creature_rules.h"

#include "server/combat/damage.h"
#include "server/combat/melee.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/player_action.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/tables/modifier_db.h"

#include <array>
#include <optional>

namespace qor::server {

namespace {

constexpr std::uint16_t kSoundPunchMissing = 879;
constexpr std::uint32_t kStaffStrike = 29;
constexpr std::uint32_t kStaffCast = 31;
constexpr std::uint32_t kStaffThrust = 32;
constexpr std::uint32_t kBowShot = 33;
constexpr std::uint32_t kCrossbowShot = 34;
constexpr std::uint32_t kHook = 25;
// The readiness bonus of a bow or crossbow (its modifier's effect kind).
constexpr int kQuickening = 16;

struct NpcWeaponRow {
    std::uint32_t mask;
    std::uint8_t action;
    std::uint8_t damageType;
    std::uint8_t flag;
    std::uint16_t missSound;
};

// The first row whose bits the NPC wears is used.
constexpr std::array<NpcWeaponRow, 6> npcWeaponRows{{
    {0x200, 28, damage_type::BLADE, 0, 880},  // Longsword, "LongswordMissing"
    {0x100, 27, damage_type::BLADE, 0, 881},  // Sword, "SwordMissing"
    {0x400, 37, damage_type::BLADE, 0, 881},  // GreatSword, "SwordMissing"
    {0x4000, 39, damage_type::CRUSH, 1, 882}, // WarHammer, "HammerMissing"
    {0x800, 26, damage_type::CRUSH, 1, 884},  // MorningStar, "MaceMissing"
    {0x3000, 35, damage_type::BLADE, 1, 883}, // BattleAxe, OgreAxe, "AxeMissing"
}};

std::optional<NpcWeaponRow> npcWeaponRow(std::uint32_t worn) {
    for (const NpcWeaponRow& row : npcWeaponRows)
        if (row.mask & worn)
            return row;
    return std::nullopt;
}

// An NPC's strength is the low byte of its record's reserved word.
std::uint8_t strengthOf(const MonsterData& m) {
    return static_cast<std::uint8_t>(m.reserved30 & 0xFF);
}

const qor::things::ItemDef* weaponDef(const Fight& fight, const ServerObject& weapon) {
    return fight.modifiers ? fight.modifiers->weapon(atomName(weapon.typeAtom)) : nullptr;
}

// The blow's damage and reach from the weapon's definition (10 and 30
// without one).
void weaponDamage(const Fight& fight, const ServerObject& npc, const ServerObject& weapon, MeleeBlow& blow) {
    const qor::things::ItemDef* def = weaponDef(fight, weapon);
    if (!def) {
        blow.amount = 10;
        blow.reach = 30;
        return;
    }
    double base = def->damageMin;
    if ((fight.world.flags & world_flag::Solo) && def->name == "ArcherBolt")
        base = fight.world.gameNumber("BoltSoloDamageMin");
    const double over = static_cast<double>(static_cast<std::int64_t>(strengthOf(*npc.monsterData)) -
                                            static_cast<std::int64_t>(def->requiredStrength));
    blow.amount = static_cast<float>(over * static_cast<double>(def->damageCoefficient) + base);
    blow.reach = def->range;
}

struct Timing {
    std::uint32_t frames = 0; // c
    std::uint32_t step = 0;   // the animation step, kept to 8 bits
};

Timing timing(const Fight& fight, const ServerObject& npc, std::uint32_t action) {
    const PlayerAnimationTable* table = fight.world.playerAnimations;
    if (!table)
        return {};
    const PlayerAnimationTiming t = animationTiming(*table, action);
    return {animationFrames(t), animationFrame(t, fight.frame, npc.timer) & 0xFFu};
}

std::uint8_t lastStep(std::uint32_t frames) {
    return static_cast<std::uint8_t>(frames - 1);
}

// A blow that lands on its step: halfway through the animation, once.
bool strikeDue(const Timing& t, std::uint8_t previous) {
    return t.step == t.frames / 2 && t.step > previous;
}

bool staffAttack(Fight& fight, ServerObject& npc, ServerObject& staff) {
    World& w = fight.world;
    MonsterData& m = *npc.monsterData;
    const std::uint8_t previous = m.attackFrame;
    const bool plain = (m.weaponClasses & creature_weapon::Staff) != 0;
    const std::uint32_t action = plain || staff.swingReady ? kStaffStrike : kStaffCast;
    const Timing t = timing(fight, npc, action);
    if (t.step >= t.frames) {
        m.attackFrame = lastStep(t.frames);
        if (!plain)
            staff.swingReady = 0;
        return false;
    }
    bool acted = false;
    if (action == kStaffStrike) {
        if (strikeDue(t, previous))
            npcMeleeStrike(fight, npc, staff);
    } else if (t.step == 1 && previous == 0 && fight.things) {
        if (staff.spellId != 0)
            w.seams->spell->useStaff(fight, npc, staff);
        else
            w.seams->ability->fireStaff(fight, npc, staff);
        // A spent staff is put away right after its last cast.
        if (staff.charges == 0 && staff.maxCharges != 0)
            w.seams->item->creatureUnequipsWeapon(fight, npc, staff);
        acted = true;
    }
    m.attackFrame = acted ? 1 : static_cast<std::uint8_t>(t.step);
    return t.step < t.frames;
}

bool oblivionAttack(Fight& fight, ServerObject& npc, ServerObject& weapon) {
    MonsterData& m = *npc.monsterData;
    const std::uint8_t previous = m.attackFrame;
    const Timing t = timing(fight, npc, kStaffThrust);
    if (t.step >= t.frames) {
        m.attackFrame = lastStep(t.frames);
        return false;
    }
    if (strikeDue(t, previous))
        npcMeleeStrike(fight, npc, weapon);
    m.attackFrame = static_cast<std::uint8_t>(t.step);
    return true;
}

bool meleeAttack(Fight& fight, ServerObject& npc, ServerObject& weapon, const NpcWeaponRow& row) {
    World& w = fight.world;
    MonsterData& m = *npc.monsterData;
    const std::uint8_t previous = m.attackFrame;
    if (!w.playerAnimations || row.action >= playerAnimationCount) {
        m.attackFrame = 255;
        return false;
    }
    const Timing t = timing(fight, npc, row.action);
    if (strikeDue(t, previous)) {
        MeleeBlow blow;
        weaponDamage(fight, npc, weapon, blow);
        blow.damageType = row.damageType;
        blow.hitsOverlap = row.flag;
        blow.weaponId = weapon.id;
        blow.sides = 1;
        const bool hammer = row.mask == creature_weapon::Hammer;
        if (hammer) {
            // The hammer comes down on the point ahead of the NPC.
            const DirectionVector d = directionVector(static_cast<std::uint8_t>(npc.facing));
            blow.atPoint = 1;
            blow.pointX = npc.x + 35 * d.x;
            blow.pointY = npc.y + 35 * d.y;
        } else {
            blow.reach += npc.shapeRadius;
        }
        const bool hit = w.seams->player->meleeHit(fight, npc, blow);
        if (hammer) {
            w.seams->player->jiggle(w, floatToInt32(static_cast<double>(strengthOf(m)) * 0.1), npc.x, npc.y);
            w.seams->sound->playSound(w, npc, row.missSound);
        } else if (!hit) {
            w.seams->sound->playSound(w, npc, row.missSound);
        }
    }
    m.attackFrame = t.step >= t.frames ? lastStep(t.frames) : static_cast<std::uint8_t>(t.step);
    return t.step < t.frames;
}

// The bow shoots at the end of its draw, which its readiness bonus shortens.
bool bowAttack(Fight& fight, ServerObject& npc, ServerObject& bow) {
    World& w = fight.world;
    MonsterData& m = *npc.monsterData;
    const std::uint8_t previous = m.attackFrame;
    const Timing t = timing(fight, npc, kBowShot);
    const std::uint32_t quick = static_cast<std::uint32_t>(w.seams->item->itemEffectValue(w, bow, kQuickening));
    const std::uint32_t step = (t.step + quick) & 0xFFu;
    if (static_cast<std::int64_t>(step) < static_cast<std::int64_t>(t.frames) - 1 || step <= previous ||
        !fight.things) {
        m.attackFrame = static_cast<std::uint8_t>(step);
        return step < t.frames;
    }
    w.seams->ability->shoot(fight, npc, bow);
    m.attackFrame = lastStep(t.frames);
    return false;
}

// The crossbow shoots as the attack starts and then reloads.
bool crossbowAttack(Fight& fight, ServerObject& npc, ServerObject& crossbow) {
    World& w = fight.world;
    MonsterData& m = *npc.monsterData;
    const std::uint8_t previous = m.attackFrame;
    const Timing t = timing(fight, npc, kCrossbowShot);
    if (t.step == 1 && previous == 0 && fight.things)
        w.seams->ability->shoot(fight, npc, crossbow);
    std::uint32_t shown = 0;
    if (t.step != 0)
        shown = (t.step + static_cast<std::uint32_t>(w.seams->item->itemEffectValue(w, crossbow, kQuickening))) & 0xFFu;
    m.attackFrame = static_cast<std::uint8_t>(shown);
    return shown < t.frames;
}

// Bare hands: one punch, at the end of the punch animation.
bool punch(Fight& fight, ServerObject& npc) {
    World& w = fight.world;
    MonsterData& m = *npc.monsterData;
    if (m.unarmedAction == 0)
        m.unarmedAction = static_cast<std::uint8_t>(qor::uniformInt(fight.rng, 23, 24));
    const Timing t = timing(fight, npc, m.unarmedAction);
    if (t.step < t.frames) {
        m.attackFrame = static_cast<std::uint8_t>(t.step);
        return true;
    }
    MeleeBlow blow;
    if (m.unarmedAction > 22)
        blow.amount =
            static_cast<float>(static_cast<double>(strengthOf(m)) * 0.04 + (m.unarmedAction == kHook ? 10 : 5));
    blow.damageType = damage_type::CLAW;
    blow.reach = 20 + npc.shapeRadius;
    blow.sides = 1;
    if (!w.seams->player->meleeHit(fight, npc, blow))
        w.seams->sound->playSound(w, npc, kSoundPunchMissing);
    m.attackFrame = lastStep(t.frames);
    return false;
}

} // namespace

void npcMeleeStrike(Fight& fight, ServerObject& npc, ServerObject& weapon) {
    World& w = fight.world;
    MeleeBlow blow;
    weaponDamage(fight, npc, weapon, blow);
    blow.damageType = damage_type::BLADE;
    blow.weaponId = weapon.id;
    blow.sides = 1;
    blow.reach += npc.shapeRadius;
    if (!w.seams->player->meleeHit(fight, npc, blow))
        w.seams->sound->playSound(w, npc, kSoundPunchMissing);
}

bool npcAttack(Fight& fight, ServerObject& npc) {
    if (!npc.hasClass(object_class::MONSTER) || !(npc.subclasses & monster_subclass::NPC) || !npc.monsterData)
        return false;
    World& w = fight.world;
    MonsterData& m = *npc.monsterData;
    // Only a weapon the NPC carries counts: a copied record may still name
    // its original's.
    ServerObject* weapon = m.weaponId ? w.objectById(m.weaponId) : nullptr;
    if (weapon && weapon->holderId != npc.id)
        weapon = nullptr;
    if (weapon) {
        if (fight.modifiers && !weaponDef(fight, *weapon))
            return false;
        weapon->x = weapon->prevX = npc.x;
        weapon->y = weapon->prevY = npc.y;
    }
    const std::uint32_t worn = m.weaponClasses;
    if (weapon) {
        if (worn & creature_weapon::Staffs)
            return staffAttack(fight, npc, *weapon);
        if (worn & creature_weapon::Oblivion)
            return oblivionAttack(fight, npc, *weapon);
        if (worn & creature_weapon::Chakrams)
            return false;
        if (const std::optional<NpcWeaponRow> row = npcWeaponRow(worn & creature_weapon::Melee))
            return meleeAttack(fight, npc, *weapon, *row);
        if (worn & creature_weapon::Bow)
            return bowAttack(fight, npc, *weapon);
        if (worn & creature_weapon::Crossbow)
            return crossbowAttack(fight, npc, *weapon);
    }
    return punch(fight, npc);
}

bool CreatureRules::npcWeaponAttack(Fight& fight, ServerObject& npc) {
    return npcAttack(fight, npc);
}

} // namespace qor::server
