#include "qor/map/xfer_enchantments.h"

namespace qor::map::xfer {

const std::array<std::string_view, enchantmentCount> enchantmentNames = {
    "ENCHANT_INVISIBLE",
    "ENCHANT_MOONGLOW",
    "ENCHANT_BLINDED",
    "ENCHANT_CONFUSED",
    "ENCHANT_SLOWED",
    "ENCHANT_HELD",
    "ENCHANT_DETECTING",
    "ENCHANT_ETHEREAL",
    "ENCHANT_RUN",
    "ENCHANT_HASTED",
    "ENCHANT_VILLAIN",
    "ENCHANT_AFRAID",
    "ENCHANT_BURNING",
    "ENCHANT_VAMPIRISM",
    "ENCHANT_ANCHORED",
    "ENCHANT_LIGHT",
    "ENCHANT_DEATH",
    "ENCHANT_PROTECT_FROM_FIRE",
    "ENCHANT_PROTECT_FROM_POISON",
    "ENCHANT_PROTECT_FROM_MAGIC",
    "ENCHANT_PROTECT_FROM_ELECTRICITY",
    "ENCHANT_INFRAVISION",
    "ENCHANT_SHOCK",
    "ENCHANT_INVULNERABLE",
    "ENCHANT_TELEKINESIS",
    "ENCHANT_FREEZE",
    "ENCHANT_SHIELD",
    "ENCHANT_REFLECTIVE_SHIELD",
    "ENCHANT_CHARMING",
    "ENCHANT_ANTI_MAGIC",
    "ENCHANT_CROWN",
    "ENCHANT_SNEAK",
};

} // namespace qor::map::xfer

namespace qor::server {

std::uint32_t enchantmentIndex(const char* name, std::size_t length) {
    std::string_view wanted(name, length);
    for (std::size_t i = 0; i < map::xfer::enchantmentNames.size(); ++i)
        if (map::xfer::enchantmentNames[i] == wanted)
            return static_cast<std::uint32_t>(i);
    return noEnchantment;
}

} // namespace qor::server

namespace qor::server {

std::uint32_t enchantmentSpell(std::uint32_t bit) noexcept {
    // By enchantment bit: invisibility, moonglow, blind, confuse, slow, stun,
    // none (detecting), none (ethereal), run, haste, villain, fear, none
    // (burning), vampirism, anchor, light, death, the four protections (fire,
    // poison, magic, electricity), infravision, shock, invulnerability,
    // telekinesis, freeze, shield, oval shield, charm, nullify, none (crown),
    // none (sneak).
    static constexpr std::array<std::uint8_t, qor::map::xfer::enchantmentCount> spells = {
        39, 54, 3,  12, 72, 74, 0,  0,  70,  36, 131, 26, 0, 130, 1, 42,
        15, 62, 64, 63, 61, 37, 71, 40, 127, 32, 51,  67, 9, 55,  0, 0};
    return spells[bit & 31u];
}

} // namespace qor::server
