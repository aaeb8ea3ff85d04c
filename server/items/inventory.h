#pragma once

// Inventories: the context every item rule works through, the insertion of an
// item into a unit's inventory with its reports, carrying with its limits, the
// automatic wearing of what was just picked up, and new items made straight
// into an inventory. Equipping lives in equipping.cpp on the same context.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qor::server {

class World;
class ServerObject;
struct Fight;

// Message opcodes the item rules send.
namespace item_message {
enum : std::uint8_t {
    ReportItemHealth = 0x44,
    ReportPickup = 0x4B,
    ReportDrop = 0x4D,
    ReportModifiablePickup = 0x4C,
    ReportMundaneArmorEquip = 0x4F,
    ReportMundaneWeaponEquip = 0x50,
    ReportModifiableWeaponEquip = 0x51,
    ReportModifiableArmorEquip = 0x52,
    ReportArmorDequip = 0x53,
    ReportWeaponDequip = 0x54,
    ReportEquip = 0x60,
    ReportDequip = 0x61,
    ReportCharges = 0x64,
    Inform = 0xA9,
};
}

// A holder's client told that an item left its inventory, and that one came
// in (the modifiers follow for items that carry them).
std::vector<std::uint8_t> dropReport(std::uint32_t id, std::uint32_t typeId);
std::vector<std::uint8_t> pickupReport(const ServerObject& item);

// Class masks of the item rules.
namespace item_mask {
enum : std::uint32_t {
    Modifiable = 0x13001000,  // WAND, WEAPON, ARMOR, FLAG
    Equippable = 0x3001000,   // WAND, WEAPON, ARMOR
    WeaponOrWand = 0x1001000, // WAND, WEAPON
    WeaponWandFlag = 0x11001000,
    ChargedStaffs = 0x47f0000, // wand subclasses
    StackedMissiles = 0x82,    // weapon subclasses QUIVER, SHURIKEN
    TwoHanded = 0x7ffe40c,     // weapon bits and weapon subclasses
    QuiverBit = 0x2,
    BowOrCrossbow = 0xC,
    ChargesShown = 0x82,    // weapon bits
    ShieldBits = 0x3000000, // armour bits
    BaseClothes = 0xc0d,    // armour bits
    ShieldSubclass = 0x2,   // armour subclass
    CrossbowSubclass = 0x8, // weapon subclass
};
}

// Removes every occurrence of an id, keeping the order of the rest.
void eraseId(std::vector<std::uint32_t>& ids, std::uint32_t id);

// Built on the stack for one rule call and never stored.
struct Items {
    World* world = nullptr;
    const qor::things::ThingDb* things = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr; // null: no restriction
    std::minstd_rand* rng = nullptr;
    std::int32_t frame = 0;

    static Items of(Fight& ctx);
    static Items of(World& world);
    // The rules context of the same world, stream and frame (`fallback` when
    // this one has no stream).
    Fight fight(std::minstd_rand& fallback) const;

    // Messages to the holder's client (dropped for a unit without player
    // data) and to every client; all reliable.
    void sendTo(const ServerObject& unit, std::vector<std::uint8_t> bytes) const;
    void sendToAll(std::vector<std::uint8_t> bytes) const;
    void inform(const ServerObject& unit, std::string_view key) const;
    void reportCharges(const ServerObject& unit, const ServerObject& item) const;

    bool hasSameItem(const ServerObject& unit, const ServerObject& item) const;
    void addToInventory(ServerObject& unit, ServerObject& item, bool report) const;
    bool carry(ServerObject& unit, ServerObject& item, bool report) const;
    void putInInventory(ServerObject& unit, ServerObject& item, bool announce) const;
    // `modifiers` holds the four slots, lowest byte first.
    ServerObject* giveNewItem(ServerObject& unit, std::string_view typeName, std::uint32_t modifiers, bool report,
                              const std::function<bool(ServerObject&)>& accept = {}) const;

    // Dropping (dropping.cpp): out of an inventory with its reports, onto
    // the ground, by the drop handler, a player's request, the scatter.
    void takeOutOfInventory(ServerObject& holder, ServerObject& item) const;
    void placeOnGround(ServerObject& item, float x, float y) const;
    bool dropOnGround(ServerObject& unit, ServerObject& item, float x, float y) const;
    bool dropByHandler(ServerObject& unit, ServerObject& item, float x, float y) const;
    bool drop(ServerObject& unit, ServerObject& item, float x, float y) const;
    bool tryDrop(ServerObject& unit, ServerObject& item, float x, float y) const;
    void dropAll(ServerObject& unit, bool onlyGameItems) const;
    // Using an item by its use handler (item_use.cpp).
    void use(ServerObject& unit, ServerObject& item) const;
    // Picking up (item_pickup.cpp): a unit's pickup with its checks, the
    // mode hooks and the item's one-shot script handler; the item's pickup
    // handler alone.
    bool playerPickUp(ServerObject& unit, ServerObject& item, bool report) const;
    bool pickUpByHandler(ServerObject& unit, ServerObject& item, bool report) const;

    // Strips a player to its worn street clothes and dresses it in its
    // class's kit (starting_outfit.cpp).
    void giveStartingOutfit(ServerObject& unit) const;

    // Wear of a weapon or armour piece by a blow (item_wear.cpp); whether the
    // item is now deleted.
    bool wear(ServerObject* holder, ServerObject& item, ServerObject* source, ServerObject* attacker, double amount,
              int type, bool exemptOblivion) const;
    // An item's name with its modifiers, and the sound and holder's text of
    // a break (item_names.cpp).
    std::u16string displayName(const ServerObject& item) const;
    void reportBreak(const ServerObject& item) const;

    // Equipping (equipping.cpp).
    bool mayEquip(ServerObject& unit, const ServerObject& item, std::string_view classFail,
                  std::string_view strengthFail, bool failSound) const;
    bool classCanUse(const ServerObject& unit, const ServerObject& item) const;
    bool strongEnough(const ServerObject& unit, const ServerObject& item) const;
    bool equipWeapon(ServerObject& unit, ServerObject& item, bool report, bool failSound) const;
    bool equipArmor(ServerObject& unit, ServerObject& item, bool report, bool failSound) const;
    bool equip(ServerObject& unit, ServerObject& item) const;
    void unequip(ServerObject& unit, ServerObject& item, bool report, bool broadcast) const;
    bool unequipIfWorn(ServerObject& unit, ServerObject& item) const;
    void unequipQuiver(ServerObject& unit, bool report, bool broadcast) const;
    void reportEquip(const ServerObject& unit, const ServerObject& item) const;
    void reportAllEquipped(const ServerObject& unit) const;
    void updateArmorValue(ServerObject& unit) const;
    // The armour value of one piece with its first modifier applied.
    float armorValue(const ServerObject& item) const;
};

// The food sound of a drop or a pickup (dropping.cpp); empty for none.
std::string_view foodSound(const ServerObject& item, bool pickup);

// The weapon and armour bits of an item's type (0 when it has none).
std::uint32_t weaponBitOf(const ServerObject& item);
std::uint32_t armorBitOf(const ServerObject& item);

} // namespace qor::server
