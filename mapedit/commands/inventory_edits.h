#pragma once

// The commands that change inventories: a new item, a copy of an item with
// its load, an item's place, and the equipped bit.

#include "mapedit/commands/new_objects.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::mapedit {

// The create flag bit of an equipped item.
inline constexpr std::uint32_t equippedFlag = 0x100u;
// What one inventory holds: its count is a byte of the carrier's details.
inline constexpr std::size_t maxInventoryItems = 255;

// Adds a new object of the type to the owner's inventory: at the end, or
// when `atIndex`, before the item at `index` (renumbering the slots). The
// owner gains header details when it has none. `newId` receives the new id.
Edit addToInventory(const MapDocument& doc, NewObjects& maker, std::uint32_t owner, std::string_view typeName,
                    std::uint32_t* newId = nullptr, std::size_t index = 0, bool atIndex = false);

// Adds a copy of a carried item, with everything it carries, right after it.
Edit cloneItem(const MapDocument& doc, std::uint32_t item, std::uint32_t* newId = nullptr);

// Moves a carried item to a place of its inventory (past the end: the last).
Edit moveToSlot(const MapDocument& doc, std::uint32_t item, std::size_t index);

// Sets or clears the item's equipped bit, giving it header details first.
Edit setEquipped(const MapDocument& doc, std::uint32_t item, bool equip, NewObjects* maker);

} // namespace qor::mapedit
