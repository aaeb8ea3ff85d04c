#pragma once

// Whether an item's modifiers are ones modifier.bin allows on it: each
// filled slot holds a modifier of the slot's section that the weapon's or
// armour's kind may carry, and an enchantment only in a position it may
// take. Shared by the scripts' item checks and whoever makes items.

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::things {
class ModifierDb;
}

namespace qor::server {

class ServerObject;

// The slots' sections: effectiveness, material, primary and secondary
// enchantment.
inline constexpr std::array<std::string_view, 4> kModifierSlotSections = {"EFFECTIVENESS", "MATERIAL", "ENCHANTMENT",
                                                                          "ENCHANTMENT"};

// `classes` and `typeName` describe the item; 255 is an empty slot. False for
// an item that is no weapon, wand or armour but holds a modifier.
bool modifiersFit(std::uint32_t classes, std::string_view typeName, const std::array<std::uint8_t, 4>& slots,
                  const qor::things::ModifierDb& table);
bool modifiersFit(const ServerObject& item, const qor::things::ModifierDb& table);

} // namespace qor::server
