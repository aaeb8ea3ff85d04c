#pragma once

// Quest loot: the quality a quest stage gives, the weighted choice of an item
// type, the modifiers a rolled weapon or armour piece takes, and the reward a
// reward marker makes. Every decision draws from the rules context's stream
// (qor::uniformInt), so a seed and a stage reproduce the same loot. The rolls
// themselves are members of Fight (fight.h); this header holds what they share.

#include "server/items/quest_loot_tables.h"

#include <cstdint>
#include <random>
#include <span>

namespace qor::things {
class ModifierDb;
struct Modifier;
} // namespace qor::things

namespace qor::server {

// Quality levels 1 to 5 as the bits the tables' quality masks hold.
namespace loot_quality {
enum : std::uint32_t { Q1 = 0x1, Q2 = 0x2, Q3 = 0x4, Q4 = 0x8, Q5 = 0x10 };
}

// The reward categories of a marker's reward data (its `kinds` word).
namespace reward_category {
enum : std::uint32_t {
    SpellBook = 0x1,
    AbilityBook = 0x2,
    FieldGuide = 0x4,
    Weapon = 0x8,
    Armor = 0x10,
    Treasure = 0x20,
    Potion = 0x40,
    RareTreasure = 0x80, // also makes the marker a candidate for the extra life
};
}

// The custom-list bits of a marker's reward data (its `listChoice` word):
// the marker's own spell, ability or creature list replaces the stage's table.
namespace reward_list {
enum : std::uint32_t { Spells = 0x1, Abilities = 0x2, Creatures = 0x4 };
}

// A marker's own flags.
namespace marker_flag {
enum : std::uint8_t { AlwaysUsed = 0x1, Chosen = 0x80 };
}

// The modifier choice for one item: which rows of a modifier table the item
// may take, and a draw among them.
struct LootRoll {
    const qor::things::ModifierDb* modifiers = nullptr; // null: no row is usable
    bool armor = false;
    std::uint32_t bit = 0; // the item's weapon or armour bit
    std::minstd_rand& rng;

    // The row's modifier record when the item may take the row at this quality
    // mask; `position` (0x1 first enchantment, 0x2 second) is checked when not 0.
    const qor::things::Modifier* usable(const ModifierRow& row, std::uint32_t mask, std::uint8_t position) const;
    int countUsable(std::span<const ModifierRow> table, std::uint32_t mask, std::uint8_t position) const;
    // A usable row drawn evenly, or -1 when none is usable (nothing drawn then).
    int pickModifier(std::span<const ModifierRow> table, std::uint32_t mask) const;
    int pickEnchantment(std::uint32_t mask, std::uint8_t position) const;
    // The id byte a slot holds for a row, 255 for -1.
    std::uint8_t idOf(std::span<const ModifierRow> table, int row) const;
};

} // namespace qor::server
