#pragma once
// Weapon and armour definitions and item modifiers ("modifier.bin"): the
// statistics and colours of each weapon and armour type, and the materials,
// enchantments and effectiveness grades that items can carry, each with the
// effect functions it attaches to the moments of an item's use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "qor/core/byte_patch.h"
#include "qor/crypto/key_table.h"

namespace qor::things {

// Red, green, blue.
using Rgb = std::array<std::uint8_t, 3>;

// A weapon or armour definition. Every field is set only by its key; the last
// setting of a key wins.
struct ItemDef {
    std::string name;             // the object type it describes
    std::array<Rgb, 6> colours{}; // COLOR1 to COLOR6
    // The colour (1 to 6) tinted by the effectiveness, material, primary and
    // secondary enchantment modifiers; 0 for none.
    std::array<std::uint8_t, 4> colourSlots{};
    std::uint8_t classes = 0;      // 1 warrior, 2 wizard, 4 conjurer
    std::uint8_t classesGiven = 0; // 1 when CLASSUSE was given
    std::string description;
    float armorValue = 0;
    std::int32_t durability = 0;
    std::int32_t damageMin = 0;
    float damageCoefficient = 0;
    std::int32_t requiredStrength = 0;
    float range = 0;
};

// An effect function attached to one moment of an item's use.
struct EffectSlot {
    std::string function; // empty for none
    float amount = 0;
    std::int32_t count = 0;
    // 0 none, 1 a function the table does not know, 2 to 41 the rows of
    // effectFunctions plus 2.
    std::uint8_t effect = 0;
};

struct Modifier {
    std::string name;
    std::string section; // "MATERIAL", "ENCHANTMENT" or "EFFECTIVENESS"
    std::uint8_t id = 0; // position among all modifiers of the file, modulo 256
    Rgb colour{};
    std::string primaryDesc;
    std::string secondaryDesc;
    std::string identifyDesc;
    // The number given with each effect function named in the record.
    std::map<std::string, float, std::less<>> amounts;
    EffectSlot attack;
    EffectSlot attackPreHit;
    EffectSlot attackPreDamage;
    EffectSlot defend;
    EffectSlot defendCollide;
    EffectSlot update;
    EffectSlot engage;
    EffectSlot disengage;
    std::uint32_t allowedWeapons = 0; // item bits
    std::uint32_t allowedArmor = 0;   // item bits
    std::uint8_t allowedPosition = 0; // 1 primary, 2 secondary
    std::int32_t worth = 0;
};

// What the word after an effect function's name fills.
enum class EffectArgument : std::uint8_t { None, Number, Integer };

struct EffectFunction {
    std::string_view name;
    EffectArgument argument;
};
// A function's effect number is its row plus 2.
extern const std::array<EffectFunction, 40> effectFunctions;

struct ItemBitName {
    std::string_view name;
    std::uint32_t bits;
};
// The words of ALLOWED_WEAPONS and ALLOWED_ARMOR: 36 armour names, then 32
// weapon names. Both keys accept every name.
extern const std::array<ItemBitName, 68> itemBitNames;

class ModifierDb {
public:
    using Index = std::unordered_map<std::string_view, std::uint32_t>;

    std::vector<ItemDef> weapons;    // WEAPON_DEFINITIONS records, file order
    std::vector<ItemDef> armors;     // ARMOR_DEFINITIONS records, file order
    std::vector<Modifier> modifiers; // MATERIAL, ENCHANTMENT, EFFECTIVENESS records
    // First record of each name, letter case counting. Keys view the records'
    // names.
    Index weaponIndex;
    Index armorIndex;
    Index modifierIndex;
    // For each id byte the position of the first modifier with that id; -1
    // for none.
    std::array<std::int32_t, 256> idPositions;
    std::uint64_t weaponsIndexed = ~std::uint64_t{0};
    std::uint64_t armorsIndexed = ~std::uint64_t{0};
    std::uint64_t modifiersIndexed = ~std::uint64_t{0};

    ModifierDb();
    // Parses the deciphered text; throws qor::FormatError
    // ("modifier.bin line N: ...").
    explicit ModifierDb(std::string_view text);
    ModifierDb(ModifierDb&&) noexcept = default;
    ModifierDb& operator=(ModifierDb&&) noexcept = default;
    ModifierDb(const ModifierDb&) = delete;
    ModifierDb& operator=(const ModifierDb&) = delete;

    // The first modifier of that name (letter case counts), or null.
    const Modifier* find(std::string_view name) const noexcept;
    // The first modifier with that id, or null; 255 means none.
    const Modifier* byId(std::uint8_t id) const noexcept;
    // The first definition of that type name; for a type a content pack
    // derived from another, the definition of the type it is like.
    const ItemDef* weapon(std::string_view typeName) const;
    const ItemDef* armor(std::string_view typeName) const;

private:
    void buildIndexes();
};

// Reads and deciphers the file, lets the content packs patch the text, then
// parses it. Passes on file, cipher and parse errors.
// `keys`: the key table to decipher with, by default the installed one.
ModifierDb loadModifierDb(const std::filesystem::path& path, const BytePatch& patch = {}, const StockKeys& keys = {});

} // namespace qor::things
