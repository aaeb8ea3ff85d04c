#pragma once

// What the bots need to know of every thing type: the kind of item it is,
// which classes may use it, its worth, a weapon's reach and a few flags.
// Built once from the game's tables and then shared read-only by every bot.

#include <array>
#include <cstdint>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
class GameData;
} // namespace qor::things

namespace qor::bot {

enum ItemKindCode : std::uint8_t {
    kindNone = 0,
    kindWeapon = 1,
    kindStaff = 2,
    kindArmour = 3,
    kindHealthPotion = 4,
    kindManaPotion = 5,
    kindCurePoison = 6,
    kindQuiver = 7,
};

struct ItemKind {
    std::uint8_t kind = 0;
    std::uint8_t classMask = 7; // bit 0 warrior, bit 1 wizard, bit 2 conjurer
    float value = 0;            // worth among items of the same kind
    std::uint8_t slot = 0;      // armour place (1 upward); 0 otherwise
    float reach = 0;            // how far a weapon strikes
    std::uint8_t greatSwordOrShield = 0;
    std::uint8_t heavy = 0;
    std::uint8_t bow = 0;
    std::uint8_t crossbow = 0;
    std::uint8_t namedStaff = 0;
    std::uint8_t missile = 0;
    std::uint8_t obelisk = 0;
    std::uint8_t obeliskUpdate = 0;
    std::uint8_t flag = 0;
    std::uint8_t creature = 0;
    std::uint8_t staminaCost = 0;

    bool operator==(const ItemKind&) const = default;
};

struct ItemKinds {
    std::vector<ItemKind> kinds; // type number t is entry t - 1
    // By a modifier record's number: the team colour 1 to 9 of the nine team
    // materials, else 0.
    std::array<std::uint8_t, 256> teamColour{};
    float manaDrainRange = 0;
    float harpoonRange = 0;

    // The entry of a type number; the default for 0 and numbers beyond.
    const ItemKind& of(std::uint32_t type) const;
};

// Fills `out` from the tables (the modifier table and the game data may be
// absent); previous contents are replaced.
void makeItemKinds(ItemKinds& out, const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                   const qor::things::GameData* gameData);

// The stamina a swing of a weapon with these SUBCLASS bits costs.
std::uint8_t staminaCost(std::uint32_t subclassBits);
// The direction from the first point to the second in 256ths of a turn
// (0 along +x, 64 along +y), between -128 and 128.
long directionTo(float x1, float y1, float x2, float y2);
// Whether a player action code is one of the melee strikes.
bool isMeleeStrike(std::uint8_t action);

} // namespace qor::bot
