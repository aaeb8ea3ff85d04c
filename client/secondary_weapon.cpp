// The secondary weapon: the host only records which item it is, so the
// client picks it when a second weapon is picked up, swaps the two through a
// dequip and an equip, brings a quiver along with a bow, and falls back when
// the host refuses a choice.

#include "client/headless_client.h"
#include "client/message_bytes.h"

#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

namespace qor::client {

namespace {

constexpr std::uint32_t kWand = 0x1000, kWeapon = 0x1000000;
constexpr std::uint32_t kQuiver = 0x2, kBowLike = 0x4 | 0x8;

} // namespace

std::optional<std::uint32_t> HeadlessClient::typeClassFlags(std::uint16_t type) const {
    if (type == 0 || !things || type > things->types.size())
        return std::nullopt;
    return things->types[type - 1].classBits();
}

std::uint32_t HeadlessClient::weaponKind(std::uint16_t type) const {
    const auto flags = typeClassFlags(type);
    if (!flags || !(*flags & (kWand | kWeapon)))
        return 0;
    const std::uint32_t kind = things->types[type - 1].subclassBits();
    return kind ? kind : 0x80000000u;
}

bool HeadlessClient::canWield(std::uint16_t type) const {
    if (anyClassItems || !modifiers || type == 0 || !things || type > things->types.size())
        return true;
    const qor::things::ItemDef* def = modifiers->weapon(things->types[type - 1].name);
    if (!def || !def->classes)
        return true;
    const auto it = world.players.find(localPlayerId);
    if (it == world.players.end())
        return true;
    return it->second.playerClass < 8 && (def->classes >> it->second.playerClass & 1) != 0;
}

std::optional<std::uint16_t> HeadlessClient::findEquippedWeapon(bool quiver) const {
    for (const auto& [id, item] : world.inventory) {
        if (!item.equipped)
            continue;
        const std::uint32_t kind = weaponKind(item.type);
        if (kind != 0 && (kind == kQuiver) == quiver)
            return id;
    }
    return std::nullopt;
}

void HeadlessClient::setSecondaryWeapon(std::uint16_t id) {
    previousSecondary = world.secondaryWeapon;
    world.secondaryWeapon = id;
    sendReliable({0xE0, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)});
}

bool HeadlessClient::swapWeapons() {
    const std::uint16_t S = world.secondaryWeapon;
    const auto held = S != 0 ? world.inventory.find(S) : world.inventory.end();
    const bool sHeld = held != world.inventory.end();
    if (sHeld && weaponKind(held->second.type) != kQuiver) {
        if (const auto W = findEquippedWeapon(false)) {
            swapOut = *W;
            tryDequip(*W);
        } else {
            tryEquip(S);
        }
        return true;
    }
    const auto W = findEquippedWeapon(sHeld && weaponKind(held->second.type) == kQuiver);
    if (!W)
        return false;
    swapOut = *W;
    tryDequip(*W);
    return true;
}

void HeadlessClient::onItemReport(const std::uint8_t* m, std::size_t n) {
    if (n < 3)
        return;
    const std::uint16_t id = MessageBytes{m, n}.u16(1);
    auto heldItem = [&](std::uint16_t item) -> const InventoryItem* {
        if (item == 0)
            return nullptr;
        const auto it = world.inventory.find(item);
        return it == world.inventory.end() ? nullptr : &it->second;
    };
    const std::uint16_t S = world.secondaryWeapon;
    const InventoryItem* item = heldItem(id);
    switch (m[0]) {
        case 0x4B:
        case 0x4C: {
            if (!item || heldItem(S))
                return;
            const std::uint32_t K = weaponKind(item->type);
            bool inHand = false;
            for (const auto& [other, entry] : world.inventory)
                if (entry.equipped && other != id && weaponKind(entry.type) != 0) {
                    inHand = true;
                    break;
                }
            if (!inHand || (K & ~kQuiver) == 0 || !canWield(item->type))
                return;
            setSecondaryWeapon(id);
            return;
        }
        case 0x60: {
            if (id == S)
                setSecondaryWeapon(0);
            if (item) {
                const std::uint32_t kind = weaponKind(item->type);
                if (kind == kQuiver) {
                    quiverToRestore = id;
                } else if (kind & kBowLike) {
                    if (heldItem(quiverToRestore)) {
                        tryEquip(quiverToRestore);
                    } else {
                        for (const auto& [other, entry] : world.inventory)
                            if (weaponKind(entry.type) == kQuiver) {
                                tryEquip(other);
                                break;
                            }
                    }
                }
            }
            if (secondaryAfterEquip != 0) {
                if (heldItem(secondaryAfterEquip))
                    setSecondaryWeapon(secondaryAfterEquip);
                secondaryAfterEquip = 0;
            }
            return;
        }
        case 0x61: {
            if (!item)
                return;
            if (id == swapOut) {
                swapOut = 0;
                if (heldItem(S)) {
                    secondaryAfterEquip = id;
                    tryEquip(S);
                } else {
                    setSecondaryWeapon(id);
                }
                return;
            }
            const InventoryItem* secondary = heldItem(S);
            if ((weaponKind(item->type) & kBowLike) && secondary && weaponKind(secondary->type) == kQuiver)
                setSecondaryWeapon(0);
            return;
        }
        case 0xE0: {
            if (n > 3 && m[3] == 1) {
                if (item)
                    return;
                world.secondaryWeapon = 0;
                note(ClientEvent::Notice, "can't use that as a secondary weapon");
                if (heldItem(previousSecondary))
                    setSecondaryWeapon(previousSecondary);
                else
                    previousSecondary = 0;
                return;
            }
            if (item)
                return;
            world.secondaryWeapon = 0;
            previousSecondary = 0;
            return;
        }
        default:
            return;
    }
}

} // namespace qor::client
