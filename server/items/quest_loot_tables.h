#pragma once

// The tables quest loot is rolled from: item types with their weights, kinds
// and quality masks; the modifier rows of each slot; the spell-book and
// field-guide rewards. A quality mask holds one bit per quality level 1 to 5.

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::server {

namespace loot_kind {
enum : std::uint8_t { Weapon = 1, Armor = 2, Potion = 4 };
}

// A leading '#' marks a staff rolled with a replenishing modifier; it is not
// part of the type name.
struct LootItemRow {
    std::string_view name;
    std::uint8_t weight = 0;
    std::uint8_t kind = 0;
    std::uint8_t qualities = 0;
};

// An item whose weapon or armour bit is in the exclusion mask for its kind may
// not take the row.
struct ModifierRow {
    std::string_view name;
    std::uint8_t group = 0; // enchantments only
    std::uint8_t qualities = 0;
    std::uint32_t armorExclusion = 0;
    std::uint32_t weaponExclusion = 0;
};

// A weight-0, mask-0 row is never chosen.
struct RewardRow {
    std::uint8_t weight = 0;
    std::uint8_t id = 0; // a spell id, or a 1-based field-guide creature index
    std::uint8_t qualities = 0;
};

extern const std::array<LootItemRow, 57> lootItems;
extern const std::array<ModifierRow, 5> armorQualityRows; // slot 0 of armour
extern const std::array<ModifierRow, 5> weaponPowerRows;  // slot 0 of weapons
extern const std::array<ModifierRow, 5> materialRows;     // slot 1
extern const std::array<ModifierRow, 56> enchantmentRows; // slots 2 and 3
extern const std::array<RewardRow, 56> spellRewards;
extern const std::array<RewardRow, 31> fieldGuideRewards;

} // namespace qor::server
