#pragma once

#include <array>
#include <cstdint>

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

class ItemGrid;

// The HUD's potion slots as the inventory counts them: slot 0 health (red
// potion, else meat, else an apple), 1 mana, 2 cure poison.
struct QuickPotions {
    // RedPotion, BluePotion, CurePoisonPotion, RedApple, Meat; 0 when missing.
    std::array<std::uint16_t, 5> kinds{};
    std::array<std::uint16_t, 3> slotType{};
    std::array<std::int32_t, 3> slotCount{};

    void init(const std::array<std::uint16_t, 5>& kindIds, std::uint16_t meatId);
    void refresh(const ItemGrid& grid);
    // The first item of the slot's kind with bit 16 set; 0 for none.
    std::uint32_t itemFor(const ItemGrid& grid, int slot) const;
};

std::array<std::uint16_t, 5> quickItemKinds(const qor::things::ThingDb& things);

} // namespace qorsdl
