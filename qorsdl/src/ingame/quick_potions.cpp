#include "qorsdl/src/ingame/quick_potions.h"

#include "qorsdl/src/ingame/item_grid.h"

#include "qor/things/thing_db.h"

namespace qorsdl {
namespace {

enum { RedPotion, BluePotion, CurePoison, RedApple, Meat };

std::int32_t stackOf(const ItemGrid& grid, std::uint16_t kind) {
    if (kind == 0)
        return 0;
    const auto slot = grid.slotOfType(kind);
    return slot ? static_cast<std::int32_t>(grid.slots[static_cast<std::size_t>(*slot)].ids.size()) : 0;
}

} // namespace

std::array<std::uint16_t, 5> quickItemKinds(const qor::things::ThingDb& things) {
    static constexpr const char* kNames[] = {"RedPotion", "BluePotion", "CurePoisonPotion", "RedApple", "Meat"};
    std::array<std::uint16_t, 5> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        if (const auto* type = things.find(kNames[i]))
            out[i] = static_cast<std::uint16_t>(type - things.types.data() + 1);
    return out;
}

void QuickPotions::init(const std::array<std::uint16_t, 5>& kindIds, std::uint16_t meatId) {
    kinds = kindIds;
    kinds[Meat] = meatId;
    slotType = {0, kinds[BluePotion], kinds[CurePoison]};
    slotCount = {0, 0, 0};
}

void QuickPotions::refresh(const ItemGrid& grid) {
    slotCount[2] = stackOf(grid, kinds[CurePoison]);
    slotCount[1] = stackOf(grid, kinds[BluePotion]);
    slotType[0] = 0;
    slotCount[0] = 0;
    for (const int kind : {RedPotion, Meat, RedApple})
        if (const std::int32_t n = stackOf(grid, kinds[static_cast<std::size_t>(kind)]); n != 0) {
            slotType[0] = kinds[static_cast<std::size_t>(kind)];
            slotCount[0] = n;
            break;
        }
}

std::uint32_t QuickPotions::itemFor(const ItemGrid& grid, int slot) const {
    if (slot < 0 || slot > 2 || slotType[static_cast<std::size_t>(slot)] == 0)
        return 0;
    const auto at = grid.slotOfType(slotType[static_cast<std::size_t>(slot)]);
    if (!at)
        return 0;
    return grid.slots[static_cast<std::size_t>(*at)].ids.front() | 0x10000u;
}

} // namespace qorsdl
