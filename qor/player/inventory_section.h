#pragma once

// The items a character carries, each kept as the map format's object
// record (xfer version, object header, the kind's data).

#include "qor/things/things_fwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::player {

struct InventoryItem {
    std::string typeName;
    // The record as read; its length is only known by decoding it.
    std::vector<std::uint8_t> record;

    bool operator==(const InventoryItem&) const = default;
};

// Outside Inventory so that its default member initialisers are complete
// where optional<> needs them.
struct InventoryBody {
    std::uint32_t gold = 0;
    std::vector<InventoryItem> items;
    // Extents of the items' headers.
    std::vector<std::uint32_t> equipped;
    std::uint32_t secondaryWeapon = 0;
    std::uint32_t lastQuiver = 0;   // versions above 1
    std::uint8_t inventoryByte = 0; // versions above 2

    bool operator==(const InventoryBody&) const = default;
};

// Section 4.
struct Inventory {
    using Item = InventoryItem;
    using Body = InventoryBody;

    std::uint16_t version = 3;
    std::optional<Body> body;

    bool operator==(const Inventory&) const = default;
};

// Needs the thing database for each item's record kind. FormatError
// "unknown item type NAME", "inventory items that carry items aren't
// supported" and the object header's and kind readers' texts.
Inventory readInventory(const std::uint8_t* data, std::size_t size, const things::ThingDb& db);
// Writes each record as it stands.
std::vector<std::uint8_t> writeInventorySection(const Inventory& inventory);

} // namespace qor::player
