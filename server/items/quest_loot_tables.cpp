#include "server/items/quest_loot_tables.h"

namespace qor::server {

namespace {
constexpr auto weapon = loot_kind::Weapon;
constexpr auto armor = loot_kind::Armor;
constexpr auto potion = loot_kind::Potion;
// Bows, crossbows and the staffs take no power or material.
constexpr std::uint32_t rangedAndStaffs = 0x47F000C;
// The staffs take no weapon enchantment.
constexpr std::uint32_t staffs = 0x47F0000;
} // namespace

const std::array<LootItemRow, 57> lootItems{{
    {"FanChakram", 4, weapon, 0x1F},
    {"Sword", 4, weapon, 0x1F},
    {"Longsword", 4, weapon, 0x1F},
    {"MorningStar", 4, weapon, 0x1F},
    {"StaffWooden", 4, weapon, 0x1F},
    {"LesserFireballWand", 4, weapon, 0x1F},
    {"BattleAxe", 4, weapon, 0x1E},
    {"OgreAxe", 4, weapon, 0x1E},
    {"ForceWand", 4, weapon, 0x1E},
    {"Quiver", 4, weapon, 0x1E},
    {"Bow", 4, weapon, 0x1E},
    {"RoundChakram", 4, weapon, 0x1C},
    {"FireStormWand", 4, weapon, 0x1C},
    {"DeathRayWand", 2, weapon, 0x1C},
    {"CrossBow", 1, weapon, 0x1C},
    {"GreatSword", 2, weapon, 0x18},
    {"WarHammer", 2, weapon, 0x18},
    {"#ForceWand", 2, weapon, 0x18},
    {"#LesserFireballWand", 2, weapon, 0x18},
    {"#FireStormWand", 2, weapon, 0x18},
    {"#DeathRayWand", 1, weapon, 0x18},
    {"InfinitePainWand", 1, weapon, 0x10},
    {"MedievalShirt", 4, armor, 0x1F},
    {"MedievalPants", 4, armor, 0x1F},
    {"MedievalCloak", 4, armor, 0x1F},
    {"WizardRobe", 4, armor, 0x1F},
    {"WizardHelm", 4, armor, 0x1F},
    {"ConjurerHelm", 4, armor, 0x1F},
    {"LeatherArmbands", 4, armor, 0x1F},
    {"LeatherArmor", 4, armor, 0x1F},
    {"LeatherHelm", 4, armor, 0x1F},
    {"LeatherBoots", 4, armor, 0x1F},
    {"LeatherLeggings", 4, armor, 0x1F},
    {"WoodenShield", 4, armor, 0x1E},
    {"ChainTunic", 4, armor, 0x1E},
    {"ChainLeggings", 4, armor, 0x1E},
    {"ChainCoif", 4, armor, 0x1E},
    {"LeatherArmoredBoots", 4, armor, 0x1E},
    {"SteelHelm", 2, armor, 0x1E},
    {"SteelShield", 2, armor, 0x1E},
    {"Breastplate", 2, armor, 0x1C},
    {"OrnateHelm", 2, armor, 0x1C},
    {"PlateBoots", 2, armor, 0x1C},
    {"PlateLeggings", 2, armor, 0x1C},
    {"PlateArms", 2, armor, 0x1C},
    {"RedPotion", 12, potion, 0x1F},
    {"BluePotion", 8, potion, 0x1F},
    {"CurePoisonPotion", 4, potion, 0x1F},
    {"HastePotion", 1, potion, 0x1F},
    {"InvisibilityPotion", 1, potion, 0x1F},
    {"ShieldPotion", 1, potion, 0x1F},
    {"VampirismPotion", 1, potion, 0x1F},
    {"FireProtectPotion", 1, potion, 0x1F},
    {"ShockProtectPotion", 1, potion, 0x1F},
    {"PoisonProtectPotion", 1, potion, 0x1F},
    {"InvulnerabilityPotion", 1, potion, 0x1F},
    {"InfravisionPotion", 1, potion, 0x1F},
}};

const std::array<ModifierRow, 5> armorQualityRows{{
    {"ArmorQuality2", 0, 0x3, 0, 0},
    {"ArmorQuality3", 0, 0x6, 0, 0},
    {"ArmorQuality4", 0, 0xC, 0, 0},
    {"ArmorQuality5", 0, 0x18, 0, 0},
    {"ArmorQuality6", 0, 0x10, 0, 0},
}};

const std::array<ModifierRow, 5> weaponPowerRows{{
    {"WeaponPower2", 0, 0x3, 0, rangedAndStaffs},
    {"WeaponPower3", 0, 0x6, 0, rangedAndStaffs},
    {"WeaponPower4", 0, 0xC, 0, rangedAndStaffs},
    {"WeaponPower5", 0, 0x18, 0, rangedAndStaffs},
    {"WeaponPower6", 0, 0x10, 0, rangedAndStaffs},
}};

const std::array<ModifierRow, 5> materialRows{{
    {"Material3", 0, 0x3, 0, rangedAndStaffs},
    {"Material4", 0, 0x6, 0, rangedAndStaffs},
    {"Material5", 0, 0xC, 0, rangedAndStaffs},
    {"Material6", 0, 0x18, 0, rangedAndStaffs},
    {"Material7", 0, 0x10, 0, rangedAndStaffs},
}};

const std::array<ModifierRow, 56> enchantmentRows{{
    {"Stun1", 1, 0x3, 0, staffs},
    {"Stun2", 1, 0x6, 0, staffs},
    {"Stun3", 1, 0xC, 0, staffs},
    {"Stun4", 1, 0x18, 0, staffs},
    {"Fire1", 2, 0x3, 0, staffs},
    {"Fire2", 2, 0x6, 0, staffs},
    {"Fire3", 2, 0xC, 0, staffs},
    {"Fire4", 2, 0x18, 0, staffs},
    {"Impact1", 3, 0x3, 0, staffs},
    {"Impact2", 3, 0x6, 0, staffs},
    {"Impact3", 3, 0xC, 0, staffs},
    {"Impact4", 3, 0x18, 0, staffs},
    {"Confuse1", 4, 0x3, 0, staffs},
    {"Confuse2", 4, 0x6, 0, staffs},
    {"Confuse3", 4, 0xC, 0, staffs},
    {"Confuse4", 4, 0x18, 0, staffs},
    {"Lightning1", 5, 0x3, 0, staffs},
    {"Lightning2", 5, 0x6, 0, staffs},
    {"Lightning3", 5, 0xC, 0, staffs},
    {"Lightning4", 5, 0x18, 0, staffs},
    {"Vampirism1", 7, 0x3, 0, staffs},
    {"Vampirism2", 7, 0x6, 0, staffs},
    {"Vampirism3", 7, 0xC, 0, staffs},
    {"Vampirism4", 7, 0x18, 0, staffs},
    {"Venom1", 8, 0x3, 0, staffs},
    {"Venom2", 8, 0x6, 0, staffs},
    {"Venom3", 8, 0xC, 0, staffs},
    {"Venom4", 8, 0x18, 0, staffs},
    {"FireProtect1", 9, 0x3, 0, 0},
    {"FireProtect2", 9, 0x6, 0, 0},
    {"FireProtect3", 9, 0xC, 0, 0},
    {"FireProtect4", 9, 0x18, 0, 0},
    {"LightningProtect1", 10, 0x3, 0, 0},
    {"LightningProtect2", 10, 0x6, 0, 0},
    {"LightningProtect3", 10, 0xC, 0, 0},
    {"LightningProtect4", 10, 0x18, 0, 0},
    {"PoisonProtect1", 11, 0x3, 0, 0},
    {"PoisonProtect2", 11, 0x6, 0, 0},
    {"PoisonProtect3", 11, 0xC, 0, 0},
    {"PoisonProtect4", 11, 0x18, 0, 0},
    {"Regeneration1", 12, 0x3, 0, 0},
    {"Regeneration2", 12, 0x6, 0, 0},
    {"Regeneration3", 12, 0xC, 0, 0},
    {"Regeneration4", 12, 0x18, 0, 0},
    {"Speed1", 13, 0x3, 0, 0},
    {"Speed2", 13, 0x6, 0, 0},
    {"Speed3", 13, 0xC, 0, 0},
    {"Speed4", 13, 0x18, 0, 0},
    {"Readiness1", 14, 0x3, 0, 0},
    {"Readiness2", 14, 0x6, 0, 0},
    {"Readiness3", 14, 0xC, 0, 0},
    {"Readiness4", 14, 0x18, 0, 0},
    {"ProjectileSpeed1", 15, 0x3, 0, 0},
    {"ProjectileSpeed2", 15, 0x6, 0, 0},
    {"ProjectileSpeed3", 15, 0xC, 0, 0},
    {"ProjectileSpeed4", 15, 0x18, 0, 0},
}};

const std::array<RewardRow, 56> spellRewards{{
    {4, 71, 0x1F},  {4, 27, 0x1F}, {4, 50, 0x1F},  {1, 34, 0x1F},  {1, 129, 0x1F}, {4, 134, 0x1F}, {4, 14, 0x1F},
    {4, 128, 0x1F}, {4, 52, 0x1F}, {4, 58, 0x1F},  {2, 60, 0x1F},  {2, 9, 0x1F},   {2, 41, 0x1F},  {1, 13, 0x1F},
    {1, 54, 0x1F},  {1, 38, 0x1F}, {1, 42, 0x1F},  {1, 72, 0x1F},  {1, 61, 0x1F},  {1, 62, 0x1F},  {1, 64, 0x1F},
    {4, 36, 0x1E},  {4, 24, 0x1E}, {4, 21, 0x1E},  {4, 10, 0x1E},  {1, 1, 0x1E},   {1, 8, 0x1E},   {4, 35, 0x1E},
    {4, 130, 0x1E}, {2, 4, 0x1E},  {2, 5, 0x1E},   {4, 43, 0x1C},  {2, 67, 0x1C},  {2, 22, 0x1C},  {2, 132, 0x1C},
    {1, 12, 0x1C},  {1, 26, 0x1C}, {4, 29, 0x1C},  {2, 37, 0x1C},  {1, 74, 0x1C},  {4, 23, 0x18},  {4, 51, 0x18},
    {2, 16, 0x18},  {2, 39, 0x18}, {2, 135, 0x18}, {2, 136, 0x18}, {0, 19, 0},     {0, 31, 0},     {0, 33, 0},
    {0, 40, 0},     {0, 56, 0},    {0, 65, 0},     {0, 66, 0},     {0, 70, 0},     {0, 127, 0},    {0, 116, 0},
}};

const std::array<RewardRow, 31> fieldGuideRewards{{
    {4, 32, 0x1F}, {4, 34, 0x1F}, {4, 35, 0x1F}, {4, 36, 0x1F}, {4, 17, 0x1F}, {4, 22, 0x1F}, {4, 26, 0x1F},
    {4, 24, 0x1F}, {4, 2, 0x1E},  {4, 3, 0x1E},  {4, 33, 0x1E}, {4, 20, 0x1E}, {4, 23, 0x1E}, {4, 11, 0x1E},
    {4, 18, 0x1E}, {4, 19, 0x1E}, {4, 29, 0x1C}, {4, 14, 0x1C}, {4, 13, 0x1C}, {4, 21, 0x1C}, {4, 4, 0x1C},
    {4, 9, 0x1C},  {4, 16, 0x18}, {4, 10, 0x18}, {4, 27, 0x18}, {4, 39, 0x18}, {4, 40, 0x18}, {2, 15, 0x10},
    {2, 31, 0x10}, {1, 37, 0x10}, {1, 38, 0x10},
}};

} // namespace qor::server
