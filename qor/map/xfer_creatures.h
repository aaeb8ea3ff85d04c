#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/action_data.h"
#include "qor/map/modifier_names.h"
#include "qor/map/script_handler.h"
#include "qor/map/xfer_forms.h"
#include "qor/map/xfer_type_info.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Object records of monsters and NPCs: facing, script handlers, behaviour,
// spells, AI state and, for monsters, the optional shop, colours and sound
// sets that their type's subclass bits call for.
namespace qor::map::xfer {

struct CreatureHandlers {
    ScriptHandler onSighted;
    ScriptHandler onDeath;
    std::uint16_t lookDelay = 0; // frames between looks for an enemy
    ScriptHandler onLooking;
    ScriptHandler onFocus;
    ScriptHandler onHit;
    ScriptHandler onRetreat;
    ScriptHandler onCollision;
    ScriptHandler onHear;
    ScriptHandler onWaypoint;
    ScriptHandler onLost; // stored after the version given to the reader/writer
    bool operator==(const CreatureHandlers&) const = default;
};

// The last record versions without onLost.
inline constexpr std::uint16_t monsterVersionWithoutLost = 51;
inline constexpr std::uint16_t npcVersionWithoutLost = 49;

struct MonsterSpell {
    std::string name;
    std::uint32_t flags = 0; // situations it casts the spell in
    bool operator==(const MonsterSpell&) const = default;
};

// The number of spells the game has: no creature knows more.
inline constexpr std::uint32_t maxMonsterSpells = 137;

struct Buff {
    std::string name; // one of enchantmentNames
    std::uint8_t level = 0;
    std::uint32_t frames = 0; // 30 a second, 0 for ever
    // Stored only for "ENCHANT_SHIELD" in Buffs version 2.
    std::uint32_t shieldHealth = 0;
    bool operator==(const Buff&) const = default;
};

// The enchantments a creature starts with.
struct Buffs {
    std::uint16_t version = 2; // 1 or 2
    std::vector<Buff> entries;
    bool operator==(const Buffs&) const = default;
};

struct Shop {
    struct Item {
        std::uint8_t count = 1;
        std::string type;  // thing type name
        std::string param; // a book's spell, ability or creature, else empty
        ModifierNames modifiers;
        bool operator==(const Item&) const = default;
    };
    float shopBuy = 0;  // fraction of an item's worth it pays
    float shopSell = 0; // multiple it asks; stored after version 60
    std::string shopGreeting;
    std::vector<Item> items;
    bool operator==(const Shop&) const = default;
};

using CreatureColours = std::array<Colour, 6>;

// Monster subclass bits that add optional parts to its record.
inline constexpr std::uint32_t shopkeeperSubclassBit = 0x8;
inline constexpr std::uint32_t femaleNpcSubclassBit = 0x20;
inline constexpr std::uint32_t woundedNpcSubclassBit = 0x80000;

struct Monster {
    std::array<std::int32_t, 2> direction{}; // grid step x, y, each -1 to 1
    CreatureHandlers handlers;
    std::uint32_t unknown1 = 0;
    std::uint8_t roam = 0;    // route classes it roams along
    std::uint32_t status = 0; // status bits at the start
    float startHealth = 0;
    float retreat = 0;
    float resume = 0;
    float sight = 0;
    float aggression = 0;
    std::string escort;
    std::vector<MonsterSpell> spells;
    std::array<std::uint16_t, 10> delay{}; // least and most per spell situation
    float escortDistance = 0;
    std::uint32_t spellPower = 0;
    float aim = 0;
    std::array<std::string, 3> bomb;
    std::string action;
    ActionData actionData;
    std::uint8_t immortal = 0;
    std::optional<Shop> shop; // exactly when the type is a shopkeeper
    std::uint32_t polygon = 0;
    std::uint32_t subclass = 0;
    std::uint16_t health = 0;
    std::array<std::uint8_t, 4> fromType{};
    std::optional<CreatureColours> color; // exactly when the type is FEMALE_NPC
    std::optional<std::string> voice;     // exactly when the type is FEMALE_NPC
    Buffs buffs;                          // after version 61
    std::optional<std::string> voice2;    // after version 62, for WOUNDED_NPC types
    std::uint8_t poison = 0;              // after version 63
    bool operator==(const Monster&) const = default;
};

struct Npc {
    std::array<std::int32_t, 2> direction{};
    CreatureHandlers handlers;
    std::uint32_t unknown1 = 0;
    CreatureColours color{};
    std::uint8_t roam = 0;
    std::uint32_t status = 0;
    float startHealth = 0;
    float retreat = 0;
    float resume = 0;
    float sight = 0;
    std::uint16_t npcWord = 0;
    float aggression = 0;
    std::string escort;
    std::vector<MonsterSpell> spells;
    std::array<std::uint16_t, 10> delay{};
    float escortDistance = 0;
    std::uint32_t spellPower = 0;
    std::uint8_t strength = 0;
    float speed = 0;
    float aim = 0;
    std::array<std::string, 3> bomb;
    std::string action;
    ActionData actionData;
    std::uint8_t immortal = 0;
    std::uint32_t polygon = 0;
    std::uint32_t healthMax = 0;
    std::uint32_t subclass = 0;
    std::uint16_t health = 0;
    float experience = 0;
    std::string voice;
    Buffs buffs;             // after version 60
    std::uint8_t poison = 0; // after version 61
    bool operator==(const Npc&) const = default;
};

Monster readMonster(ByteReader& r, std::uint16_t version, XferTypeBits bits);
Npc readNpc(ByteReader& r, std::uint16_t version, XferTypeBits bits = {});

// Both refuse, before writing anything, a record the game (or the readers
// above) would refuse: optional parts that do not fit the type, more spells
// than exist, buffs of an unknown version or enchantment, and AI state
// beyond the AI's fixed buffers.
void putMonster(ByteWriter& w, const Monster& rec, std::uint16_t version, XferTypeBits bits);
void putNpc(ByteWriter& w, const Npc& rec, std::uint16_t version);

CreatureHandlers readCreatureHandlers(ByteReader& r, std::uint16_t version, std::uint16_t lastWithoutLost);
void putCreatureHandlers(ByteWriter& w, const CreatureHandlers& h, std::uint16_t version,
                         std::uint16_t lastWithoutLost);

std::vector<MonsterSpell> readMonsterSpells(ByteReader& r);
void putMonsterSpells(ByteWriter& w, const std::vector<MonsterSpell>& spells);

Buffs readBuffs(ByteReader& r);
void putBuffs(ByteWriter& w, const Buffs& buffs);

} // namespace qor::map::xfer
