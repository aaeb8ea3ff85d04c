#include "server/players/player_attacks.h"
#include "server/players/player_rules.h"

#include "server/combat/damage.h"
#include "server/combat/melee.h"
#include "server/players/player_input.h"
#include "server/players/player_update.h"
#include "server/world/directions.h"
#include "server/world/player_action.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/tables/modifier_db.h"

#include <algorithm>
#include <array>
#include <random>

namespace qor::server {

namespace {

constexpr std::uint32_t abilityBerserkerCharge = 1;
constexpr std::uint32_t abilityWarcry = 2;

constexpr std::uint32_t bowClass = 0x4;
constexpr std::uint32_t bowOrCrossbow = 0xC;
constexpr std::uint32_t thrownClasses = 0xC0;
constexpr std::uint32_t staffClass = 0x8000;
constexpr std::uint32_t staffClasses = 0x47F8000;
constexpr std::uint32_t magicStaffClasses = 0x47F0000;
constexpr std::uint32_t oblivionClasses = 0x7800000;
constexpr std::uint32_t hammerClass = 0x4000;

constexpr std::uint16_t soundPunchMissing = 879;

// The melee weapons, searched in order. Each attack is timed with the
// weapon's own strike animation (the ogre axe with the axe's); blades and
// axes cut, the mace and the hammer crush. A miss sounds as the creatures'
// weapons of the same kind do.
constexpr std::array<MeleeWeaponRow, 6> meleeRows{{
    {0x100, 27, damage_type::BLADE, 0, 881},  // SWORD, "SwordMissing"
    {0x200, 28, damage_type::BLADE, 0, 880},  // LONG_SWORD, "LongswordMissing"
    {0x400, 37, damage_type::BLADE, 0, 881},  // GREAT_SWORD, "SwordMissing"
    {0x800, 26, damage_type::CRUSH, 0, 884},  // MACE, "MaceMissing"
    {0x3000, 35, damage_type::BLADE, 0, 883}, // AXE, OGRE_AXE, "AxeMissing"
    {0x4000, 39, damage_type::CRUSH, 0, 882}, // HAMMER, "HammerMissing"
}};

std::uint32_t lastFrame(std::uint32_t frames) {
    return frames > 0 ? frames - 1 : 0;
}

// The blow of a weapon the modifier table may define.
void weaponBlow(World& w, const ServerObject& unit, const ServerObject& weapon, Fight& ctx, MeleeBlow& blow) {
    const qor::things::ItemDef* def = ctx.modifiers ? ctx.modifiers->weapon(atomName(weapon.typeAtom)) : nullptr;
    if (!def) {
        blow.amount = 10;
        blow.reach = 30;
        return;
    }
    double base = def->damageMin;
    if ((w.flags & world_flag::Solo) && atomIs(weapon.typeAtom, "ArcherBolt"))
        base = w.gameNumber("BoltSoloDamageMin");
    const double over = static_cast<double>(static_cast<std::int64_t>(unit.playerData->strength) -
                                            static_cast<std::int64_t>(def->requiredStrength));
    blow.amount = static_cast<float>(over * static_cast<double>(def->damageCoefficient) + base);
    blow.reach = def->range;
}

} // namespace

std::optional<MeleeWeaponRow> meleeWeaponRow(std::uint32_t weaponClasses) {
    for (const MeleeWeaponRow& row : meleeRows)
        if (row.mask & weaponClasses)
            return row;
    return std::nullopt;
}

bool weaponAttacks(std::uint32_t w) {
    return (w & (staffClasses | oblivionClasses | thrownClasses | bowOrCrossbow)) || meleeWeaponRow(w).has_value();
}

void PlayerRules::jiggle(World& world, std::int32_t strength, float x, float y) {
    world.jiggle(strength, x, y);
}

bool PlayerRules::meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow) {
    return ctx.world.meleeHit(ctx, attacker, blow);
}

void staffHit(ServerObject& unit, ServerObject& staff, Fight& ctx) {
    World& w = ctx.world;
    MeleeBlow blow;
    blow.damageType = damage_type::BLADE;
    blow.weaponId = staff.id;
    blow.sides = 1;
    weaponBlow(w, unit, staff, ctx, blow);
    blow.reach += unit.shapeRadius;
    if (!w.seams->player->meleeHit(ctx, unit, blow))
        w.seams->sound->playSound(w, unit, soundPunchMissing);
}

void startWeaponAttack(World& w, ServerObject& unit, std::uint32_t now, Fight& ctx) {
    PlayerData& pd = *unit.playerData;
    ServerObject* weapon = w.objectById(pd.weaponId);
    if (weapon && (pd.weaponClasses & magicStaffClasses)) {
        const bool abilities = (w.seams->ability->abilityActive(w, unit, abilityWarcry) &&
                                w.seams->ability->activeAbility(w, unit, abilityWarcry) != 0) ||
                               w.seams->ability->abilityActive(w, unit, abilityBerserkerCharge);
        const bool swingOn = (pd.action == 1 || pd.action == 14 || pd.action == 22) && !abilities && weapon->swingReady;
        if (!swingOn) {
            if (weapon->maxCharges != 0 && weapon->charges == 0) {
                // A spent staff is swung as a club.
                if (pd.stamina > 44) {
                    pd.stamina = static_cast<std::uint8_t>(pd.stamina - 45);
                    pd.attacked = 1;
                    weapon->swingReady = 1;
                    pd.staffSwing = 1;
                    pd.animFrame = 0;
                    pd.actionStart = now;
                    w.setPlayerAction(unit, 1, now);
                }
            } else {
                pd.staffSwing = 0;
                pd.animFrame = 0;
                pd.actionStart = now;
                w.setPlayerAction(unit, 1, now);
                if (ctx.things) {
                    if (weapon->spellId == 0)
                        w.seams->ability->fireStaff(ctx, unit, *weapon);
                    else
                        w.seams->spell->useStaff(ctx, unit, *weapon);
                }
            }
            return;
        }
    }
    if (pd.action == 1 || !weaponAttacks(pd.weaponClasses))
        return;
    const std::uint8_t cost = attackStaminaCost(pd.weaponClasses);
    if (pd.stamina < cost)
        return;
    pd.stamina = static_cast<std::uint8_t>(pd.stamina - cost);
    pd.animFrame = 0;
    pd.attacked = 1;
    pd.actionStart = now;
    if (!w.setPlayerAction(unit, 1, now))
        pd.stamina = static_cast<std::uint8_t>(pd.stamina + cost);
}

void World::playerAttackStep(ServerObject& unit, std::uint32_t now, const PlayerAnimationTable& table, Fight& ctx) {
    PlayerData& pd = *unit.playerData;
    const std::uint32_t wc = pd.weaponClasses;
    auto endAttack = [&] {
        if (wc & bowClass) {
            setPlayerAction(unit, 14, now);
            pd.actionStart = now;
        } else {
            setPlayerAction(unit, 13, now);
            pd.punchKind = 0;
        }
    };
    auto timeAttack = [&](const PlayerAnimationTiming& t) {
        if (pd.nextAttackFrame == 0)
            pd.nextAttackFrame = now + animationFrames(t) * (static_cast<std::uint32_t>(t.delay) + 1);
        return animationFrame(t, now, pd.actionStart);
    };

    // 1. A warcry or berserker charge drives the animation while it runs.
    if (ctx.things) {
        std::uint32_t anim = 0;
        if (seams->ability->abilityActive(*this, unit, abilityWarcry) &&
            seams->ability->activeAbility(*this, unit, abilityWarcry) != 0)
            anim = 46;
        else if (seams->ability->abilityActive(*this, unit, abilityBerserkerCharge))
            anim = 45;
        if (anim != 0) {
            const PlayerAnimationTiming t = animationTiming(table, anim);
            bool goesOn = false;
            if (seams->ability->abilityAnimationStep(ctx, unit, t.frames, t.delay, goesOn)) {
                if (!goesOn) {
                    setPlayerAction(unit, (wc & bowClass) ? 14 : 13, now);
                    pd.actionStart = now;
                }
                return;
            }
        }
    }

    const std::uint32_t previous = pd.animFrame;
    // 2. By the weapon.
    if (wc == 0) {
        // A punch: left or right, for a warrior now and then a hook.
        if (pd.punchKind == 0) {
            pd.punchKind = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(23, 24)(ctx.rng));
            if (pd.characterClass == 0 && std::uniform_int_distribution<int>(0, 100)(ctx.rng) > 75)
                pd.punchKind = 25;
        }
        const PlayerAnimationTiming t = animationTiming(table, pd.punchKind);
        const std::uint32_t f = timeAttack(t), frames = animationFrames(t);
        if (f < frames) {
            pd.animFrame = static_cast<std::uint8_t>(f);
            return;
        }
        pd.animFrame = static_cast<std::uint8_t>(lastFrame(frames));
        MeleeBlow blow;
        blow.amount = static_cast<float>(static_cast<double>(pd.strength) * 0.04 + (pd.punchKind == 25 ? 10 : 5));
        blow.damageType = damage_type::CLAW;
        blow.reach = unit.shapeRadius + 20;
        blow.sides = 1;
        if (!seams->player->meleeHit(ctx, unit, blow))
            seams->sound->playSound(*this, unit, soundPunchMissing);
        endAttack();
        return;
    }
    if (wc & staffClasses) {
        ServerObject* staff = objectById(pd.weaponId);
        if (!staff) {
            endAttack();
            return;
        }
        std::uint32_t f, frames;
        if ((wc & staffClass) || staff->swingReady) {
            pd.staffSwing = 1;
            const PlayerAnimationTiming t = animationTiming(table, 29); // STAFF_STRIKE
            f = timeAttack(t);
            frames = animationFrames(t);
            if (f < frames) {
                pd.animFrame = static_cast<std::uint8_t>(f);
                if (f == frames / 2 && previous < f)
                    staffHit(unit, *staff, ctx);
            }
        } else {
            // A blast never waits.
            pd.staffSwing = 0;
            if (pd.nextAttackFrame == 0)
                pd.nextAttackFrame = now;
            const PlayerAnimationTiming t = animationTiming(table, 31); // STAFF_SPELL_BLAST
            f = animationFrame(t, now, pd.actionStart);
            frames = animationFrames(t);
            if (f < frames)
                pd.animFrame = static_cast<std::uint8_t>(f);
        }
        if (f >= frames) {
            pd.animFrame = static_cast<std::uint8_t>(lastFrame(frames));
            staff->swingReady = 0;
            endAttack();
        }
        return;
    }
    if (wc & oblivionClasses) {
        ServerObject* weapon = objectById(pd.weaponId);
        if (!weapon) {
            endAttack();
            return;
        }
        const PlayerAnimationTiming t = animationTiming(table, 32); // STAFF_THRUST
        const std::uint32_t f = timeAttack(t), frames = animationFrames(t);
        pd.animFrame = static_cast<std::uint8_t>(std::min(f, lastFrame(frames)));
        if (f == frames / 2 && previous < f)
            staffHit(unit, *weapon, ctx);
        if (f >= frames)
            endAttack();
        return;
    }
    if (wc & thrownClasses) {
        ServerObject* weapon = objectById(pd.weaponId);
        const PlayerAnimationTiming t = animationTiming(table, 44); // CHAKRAM_STRIKE
        const std::uint32_t f = timeAttack(t), frames = animationFrames(t);
        pd.animFrame = static_cast<std::uint8_t>(f < frames ? f : lastFrame(frames));
        if (weapon && ctx.things && f == frames / 2 && previous < f)
            seams->ability->throwWeapon(ctx, unit, *weapon);
        if (f >= frames)
            endAttack();
        return;
    }
    if (wc & bowOrCrossbow) {
        ServerObject* weapon = objectById(pd.weaponId);
        if (!weapon || !ctx.things) {
            endAttack();
            return;
        }
        const bool bow = (wc & bowClass) != 0;
        const PlayerAnimationTiming t = animationTiming(table, bow ? 33 : 34);
        const std::uint32_t frames = animationFrames(t);
        // The weapon's readiness bonus shortens the draw.
        const std::uint32_t r = static_cast<std::uint32_t>(seams->item->itemEffectValue(*this, *weapon, 16));
        if (pd.nextAttackFrame == 0)
            pd.nextAttackFrame = now + frames * (static_cast<std::uint32_t>(t.delay) + 1) - r;
        const std::uint32_t f = animationFrame(t, now, pd.actionStart);
        const std::uint32_t g = (f + r) & 0xFFu;
        if (bow) {
            // The bow shoots at the end of its draw.
            if (static_cast<std::int64_t>(g) < static_cast<std::int64_t>(frames) - 1) {
                pd.animFrame = static_cast<std::uint8_t>(g);
            } else if (previous < g) {
                seams->ability->shoot(ctx, unit, *weapon);
                pd.animFrame = static_cast<std::uint8_t>(lastFrame(frames));
                endAttack();
            } else if (g >= frames) {
                pd.animFrame = static_cast<std::uint8_t>(lastFrame(frames));
                endAttack();
            } else {
                pd.animFrame = static_cast<std::uint8_t>(g);
            }
        } else {
            // The crossbow shoots at the start and then reloads.
            if (f == 1 && previous == 0)
                seams->ability->shoot(ctx, unit, *weapon);
            const std::uint32_t shown = f == 0 ? 0 : g;
            if (shown >= frames) {
                pd.animFrame = static_cast<std::uint8_t>(lastFrame(frames));
                endAttack();
            } else {
                pd.animFrame = static_cast<std::uint8_t>(shown);
            }
        }
        return;
    }
    const std::optional<MeleeWeaponRow> row = meleeWeaponRow(wc);
    ServerObject* weapon = objectById(pd.weaponId);
    if (!row || !weapon) {
        endAttack();
        return;
    }
    const PlayerAnimationTiming t = animationTiming(table, row->animation);
    const std::uint32_t f = timeAttack(t), frames = animationFrames(t);
    pd.animFrame = static_cast<std::uint8_t>(std::min(f, lastFrame(frames)));
    if (f == frames / 2 && f > previous) {
        MeleeBlow blow;
        weaponBlow(*this, unit, *weapon, ctx, blow);
        blow.damageType = row->damageType;
        blow.hitsOverlap = row->blowFlag;
        blow.weaponId = weapon->id;
        blow.sides = 1;
        const bool hammer = row->mask == hammerClass;
        if (hammer) {
            // The hammer comes down on the point ahead of the unit.
            const DirectionVector d = directionVector(static_cast<std::uint8_t>(unit.facing));
            blow.atPoint = 1;
            blow.pointX = unit.x + 35 * d.x;
            blow.pointY = unit.y + 35 * d.y;
        } else {
            blow.reach += unit.shapeRadius;
        }
        const bool hit = seams->player->meleeHit(ctx, unit, blow);
        if (hammer) {
            seams->player->jiggle(*this, floatToInt32(static_cast<double>(pd.strength) * 0.1), unit.x, unit.y);
            seams->sound->playSound(*this, unit, row->sound);
        } else if (!hit) {
            seams->sound->playSound(*this, unit, row->sound);
        }
    }
    if (f >= frames)
        endAttack();
}

} // namespace qor::server
