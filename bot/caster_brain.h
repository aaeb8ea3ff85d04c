#pragma once

// What the wizard and the conjurer share: three sets of five spells of which
// only the set in hand can be cast, the choice of set for the moment, spells
// cast at where the target will be, a memory of hindering spells put on
// whom, keeping out of its own area spells, bows, crossbows and staffs,
// summoning in one play style, rescue and protection, and keeping its
// distance while it waits. The classes fill in the six class operations.

#include "bot/player_brain.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qor::bot {

// Spell ids the brains name.
namespace spell_id {
inline constexpr std::uint32_t Blink = 4, Burn = 5, Charm = 9, Confuse = 12, CurePoison = 14, DeathRay = 16,
                               DrainMana = 22, Fireball = 27, Fist = 29, Fumble = 33, Haste = 36, Infravision = 37,
                               LesserHeal = 41, MagicMissile = 50, Shield = 51, Meteor = 52, PixieSwarm = 58,
                               Poison = 60, Pull = 65, Push = 66, Shock = 71, Slow = 72, Stun = 74, SummonBomber = 79,
                               SummonDryad = 113, TeleportToTarget = 126, ToxicCloud = 128, Vampirism = 130,
                               WallSpell = 132;
}

// Enchantment bits of units and of the bot itself.
namespace enchant {
inline constexpr std::uint32_t Confused = 1u << 3, Slowed = 1u << 4, Held = 1u << 5, Hasted = 1u << 9,
                               Vampirism = 1u << 13, Infravision = 1u << 21, Shock = 1u << 22, Freeze = 1u << 25,
                               Shield = 1u << 26;
}

// A spell with where it goes: a point, or the caster itself.
struct SpellChoice {
    std::uint32_t spell = 0;
    std::optional<Point> at;
};

class CasterBrain : public PlayerBrain {
public:
    CasterBrain(std::uint32_t seed, const BrainSettings& settings, std::uint8_t style);

    void updateRange(const WorldView& view) override;
    void fight(const WorldView& view, BotBody& body, const SeenUnit& target) override;
    bool buff(const WorldView& view, BotBody& body) override;
    bool equipBest(const WorldView& view, BotBody& body) override;
    bool usesMana(const WorldView& view) override;
    void strikeAt(const WorldView& view, BotBody& body, float x, float y) override;
    float strikeRange(const WorldView& view) override;

    // The class operations.
    virtual const std::array<std::uint32_t, 15>& spellSets() const = 0;
    virtual std::uint32_t attackSpell(const WorldView& view, const SeenUnit& target, float distance) = 0;
    virtual std::uint32_t controlSpell(const WorldView& view, const SeenUnit& target, float distance) = 0;
    virtual std::optional<SpellChoice> rescueSpell(const WorldView& view, const SeenUnit* target);
    virtual std::uint32_t buffSpell(const WorldView& view);
    virtual float lowHealthShare() const = 0;

    // Read by the status records and tests.
    std::uint8_t currentSet() const { return currentSet_; }
    std::uint32_t lastSpell() const { return lastSpell_; }
    const std::map<std::uint32_t, std::int32_t>& castCounts() const { return castCounts_; }
    std::uint8_t style() const { return style_; }
    std::size_t debuffMemorySize() const { return debuffFrames_.size(); }
    float engagementRange() const { return engagementRange_; }

protected:
    void forgetMotions(std::uint32_t frame) override;

    const KnownSpell* known(const WorldView& view, std::uint32_t spell) const;
    bool canCast(const WorldView& view, std::uint32_t spell) const;
    bool canUse(const WorldView& view, std::uint32_t spell) const;
    void takeSet(const WorldView& view, std::uint8_t set);
    bool debuffAllowed(const WorldView& view, const SeenUnit& target, std::uint32_t spell) const;
    bool castAt(const WorldView& view, BotBody& body, std::uint32_t spell, std::optional<Point> at);
    bool castChoice(const WorldView& view, BotBody& body, const SpellChoice& choice);
    std::uint8_t chooseSet(const WorldView& view, const SeenUnit& target, float distance);
    bool summon(const WorldView& view, BotBody& body, float x, float y);
    void shoot(const WorldView& view, BotBody& body, const SeenUnit& target, float distance);
    void meleeOrFlee(const WorldView& view, BotBody& body, const SeenUnit& target, float distance);
    float nearestEnemy(const WorldView& view, float x, float y) const;
    const HeldItem* rangedWeapon(const WorldView& view) const;
    bool hasAmmo(const WorldView& view) const;
    void position(const WorldView& view, BotBody& body, const SeenUnit& target, float distance, bool seen);

    std::uint32_t lastCastFrame_ = 0;
    std::uint32_t dodgeUntil_ = 0;
    std::uint8_t dodgeDir_ = 0;
    std::int32_t strafeSide_ = 1;
    std::uint32_t strafeUntil_ = 0;
    std::uint32_t lastMeleeFrame_ = 0;
    std::uint8_t quiverCharges_ = 0;
    std::uint8_t quiverChargesKnown_ = 0;
    std::uint8_t arrowSpent_ = 0;
    Point teleportFrom_;
    std::uint8_t teleportPending_ = 0;
    std::uint32_t reloadUntil_ = 0;
    std::map<std::uint32_t, std::uint32_t> buffFrames_;
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::uint32_t> debuffFrames_;
    std::uint32_t nextRangedEquip_ = 0;
    std::uint8_t style_ = 0;
    std::uint32_t lastSummonFrame_ = 0;
    std::vector<std::uint32_t> recentSummons_;
    std::uint8_t currentSet_ = 2;
    std::uint32_t setSwitchFrame_ = 0;
    std::uint32_t setChoiceFrame_ = 0;
    std::uint32_t lastSpell_ = 0;
    std::map<std::uint32_t, std::int32_t> castCounts_;
    Point areaCentre_;
    float areaRadius_ = 0;
    std::uint32_t areaUntil_ = 0;
    std::uint8_t areaActive_ = 0;
};

} // namespace qor::bot
