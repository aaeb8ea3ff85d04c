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
