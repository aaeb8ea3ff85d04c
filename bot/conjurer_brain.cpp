#include "bot/conjurer_brain.h"

#include "bot/item_kinds.h"

#include <algorithm>

namespace qor::bot {

using namespace spell_id;

namespace {

constexpr std::array<std::uint32_t, 15> kConjurerSets = {
    Fist,       PixieSwarm, Meteor,    Burn,        ToxicCloud, // attack
    Stun,       Slow,       Poison,    Charm,       0,          // hindering
    LesserHeal, CurePoison, Vampirism, Infravision, 0,          // rescue and protection
};

bool hindered(const SeenUnit& t) {
    return t.enchantments & (enchant::Slowed | enchant::Held | enchant::Freeze);
}

float byStyle(std::uint8_t style, float one, float two, float other) {
    return style == 1 ? one : style == 2 ? two : other;
}

} // namespace

ConjurerBrain::ConjurerBrain(std::uint32_t seed, const BrainSettings& settings, std::uint8_t style)
    : CasterBrain(seed, settings, style) {}

const std::array<std::uint32_t, 15>& ConjurerBrain::spellSets() const {
    return kConjurerSets;
}

std::uint32_t ConjurerBrain::attackSpell(const WorldView& v, const SeenUnit& t, float d) {
    const bool armed = hasAmmo(v);
    auto blockC = [&]() -> std::uint32_t { return canUse(v, PixieSwarm) && chance(15) ? PixieSwarm : 0; };
    auto blockD = [&]() -> std::uint32_t {
        if (d <= 300 && canUse(v, PixieSwarm))
            return PixieSwarm;
        if (d <= 260 && canUse(v, Meteor))
            return Meteor;
        if (d <= 260 && canUse(v, Fist))
            return Fist;
        return 0;
    };
    auto blockB = [&]() -> std::uint32_t {
        if (canUse(v, Meteor)) {
            if (chance(armed ? 15 : 30))
                return Meteor;
            return armed ? blockC() : blockD();
        }
        return armed ? blockC() : blockD();
    };
    auto blockA = [&]() -> std::uint32_t {
        if ((hindered(t) || t.isCreature) && canUse(v, ToxicCloud) && chance(30))
            return ToxicCloud;
        if (d <= 200 && canUse(v, Burn) && chance(25))
            return Burn;
        if (canUse(v, Fist) && chance(armed ? 25 : 35))
            return Fist;
        return blockB();
    };
    if (d <= 220)
        return blockA();
    if (armed) {
        if (d > 300)
            return blockD();
        if (d > 260)
            return blockC();
        if (canUse(v, Fist))
            return chance(25) ? Fist : blockB();
        return canUse(v, Meteor) && chance(15) ? Meteor : blockC();
    }
    if (d <= 260) {
        if (canUse(v, Fist))
            return chance(35) ? Fist : blockB();
        return canUse(v, Meteor) && chance(30) ? Meteor : blockD();
    }
    return blockD();
}

std::uint32_t ConjurerBrain::controlSpell(const WorldView& v, const SeenUnit& t, float d) {
    auto first = [&](std::initializer_list<std::uint32_t> spells) -> std::uint32_t {
        for (std::uint32_t spell : spells) {
            if (canCast(v, spell) && debuffAllowed(v, t, spell))
                return spell;
        }
        return 0;
    };
    if (t.isCreature) {
        const KnownSpell* charm = known(v, Charm);
        return d <= 200 && charm && v.mana >= charm->manaCost && debuffAllowed(v, t, Charm) ? Charm : 0;
    }
    const bool warrior = t.playerClass == 0;
    if (t.carriesFlag) {
        if (d >= 100)
            return d > 280 ? 0 : first({Stun, Slow});
        return warrior ? first({Stun, Slow}) : first({Stun, Slow, Poison});
    }
    if (warrior && d < 130)
        return first({Stun, Slow});
    return d > 200 ? 0 : first({Stun, Slow, Poison});
}

bool ConjurerBrain::wantsGear(const WorldView& v) {
    bool bow = false;
    bool arrows = false;
    for (const HeldItem& item : v.inventory) {
        if (item.usable && item.kind == kindStaff && item.namedStaff && (item.chargesKnown == 0 || item.charges > 0))
            return false;
        bow |= item.usable && item.kind == kindWeapon && item.bow;
        arrows |= item.kind == kindQuiver && (item.chargesKnown == 0 || item.charges > 0);
    }
    return !(bow && arrows);
}

std::optional<SpellChoice> ConjurerBrain::rescueSpell(const WorldView& v, const SeenUnit*) {
    const float share = byStyle(style_, 0.65f, 0.45f, 0.5f);
    if (v.maxHealth != 0 && static_cast<float>(v.health) < static_cast<float>(v.maxHealth) * share &&
        canUse(v, LesserHeal))
        return SpellChoice{LesserHeal, std::nullopt};
    return std::nullopt;
}

std::uint32_t ConjurerBrain::buffSpell(const WorldView& v) {
    const float share = byStyle(style_, 0.95f, 0.75f, 0.8f);
    if (static_cast<float>(v.health) < static_cast<float>(v.maxHealth) * share && canUse(v, LesserHeal))
        return LesserHeal;
    if (v.poisoned && canUse(v, CurePoison))
        return CurePoison;
    if (!(v.selfEnchantments & enchant::Vampirism) && canUse(v, Vampirism))
        return Vampirism;
    if (!(v.selfEnchantments & enchant::Infravision) && canUse(v, Infravision))
        return Infravision;
    return 0;
}

} // namespace qor::bot
