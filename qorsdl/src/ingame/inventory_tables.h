#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qorsdl {

// The spell whose icon stands for each enchantment bit 0 to 29; 0 none.
inline constexpr std::array<std::uint32_t, 30> kEnchantmentSpells{39,  54, 3,  12,  72,  74, 0,  0,  70, 36,
                                                                  131, 26, 0,  130, 1,   42, 15, 62, 64, 63,
                                                                  61,  37, 71, 40,  127, 32, 51, 67, 9,  55};

// The status icons of the item-effect bits, in the order they are shown.
struct ItemEffectIcon {
    std::uint8_t mask;
    const char* image;
    const char* tooltipKey;
};
inline constexpr std::array<ItemEffectIcon, 6> kItemEffectIcons{{
    {0x01, "FireProtectItemIcon", "modifier.db:FireProtectItemEnchantDesc"},
    {0x02, "PoisonProtectItemIcon", "modifier.db:PoisonProtectItemEnchantDesc"},
    {0x04, "LightningProtectItemIcon", "modifier.db:LightningProtItemEnchantDesc"},
    {0x08, "BrillianceItemIcon", "modifier.db:BrillianceItemEnchantDesc"},
    {0x10, "SpeedItemIcon", "modifier.db:SpeedItemEnchantDesc"},
    {0x20, "RegenerationItemIcon", "thing.db:LesserHeal"},
}};

// The charge meter's 61 rows from the top: -1 undrawn, 0 dim, 1 bright,
// 2 magenta (the maximum is not known).
std::vector<int> chargeMeterRows(int maximum, int count);

} // namespace qorsdl
