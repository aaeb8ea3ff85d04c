#pragma once

// A snapshot of what a bot's protocol client knows, rebuilt once per input
// frame: the brain reads only this. Rebuilt in place, so that a steady game
// allocates nothing per frame beyond the players' names.

#include "bot/item_kinds.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::client {
class HeadlessClient;
}
namespace qor::things {
class ThingDb;
}

namespace qor::bot {

class NavMap;

struct HeldItem {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint8_t kind = 0;
    std::uint8_t equipped = 0;
    std::uint8_t usable = 0; // the bot's class may use it
    float value = 0;
    std::uint8_t slot = 0;
    std::uint8_t greatSwordOrShield = 0;
    float reach = 0;
    std::uint8_t staminaCost = 0;
    std::uint8_t heavy = 0;
    std::uint8_t bow = 0;
    std::uint8_t crossbow = 0;
    std::uint8_t charges = 0;
    std::uint8_t chargesKnown = 0;
    std::uint8_t namedStaff = 0;
};

struct SeenItem {
    std::uint16_t id = 0; // 0 for items the map places
    std::uint16_t type = 0;
    std::uint8_t kind = 0;
    float x = 0, y = 0;
    std::uint8_t usable = 0;
    float value = 0;
    std::uint8_t slot = 0;
};

struct SeenUnit {
    std::uint16_t id = 0;
    std::string name; // players only
    float x = 0, y = 0;
    bool hasPosition = false;
    std::uint32_t team = 0;
    std::uint8_t playerClass = 0;
    bool dead = false;
    bool observing = false;
    bool hidden = false;
    std::uint8_t action = 0;
    bool carriesFlag = false;
    std::uint32_t enchantments = 0;
    bool poisoned = false;
    bool isCreature = false;
    std::uint16_t type = 0; // creatures only
};

struct FlagSpot {
    std::int32_t team = 0;
    float x = 0, y = 0;

    bool operator==(const FlagSpot&) const = default;
};

struct MissileSpot {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    float x = 0, y = 0;
};

struct ObeliskSpot {
    float x = 0, y = 0;
    std::uint32_t team = 0;
    std::uint8_t givesByStanding = 0;
    std::uint8_t charge = 0; // 0 to 50
    std::uint8_t chargeKnown = 0;
};

struct LiftSpot {
    float x = 0, y = 0;
    std::uint8_t atRest = 1;
};

struct KnownSpell {
    std::int32_t spell = 0; // 1 to 136
    std::uint8_t level = 0;
    std::uint8_t manaCost = 0;
    std::uint8_t summonSize = 0; // 1, 2 or 4 for summons

    bool operator==(const KnownSpell&) const = default;
};

using SpellBitmap = std::array<std::uint8_t, 20>;

// The spells of a class, computed once per (database, class, bitmap).
struct ClassSpellCache {
    const qor::things::ThingDb* things = nullptr;
    std::uint8_t playerClass = 255;
    SpellBitmap bitmap{};
    std::vector<KnownSpell> spells;
};

// The mana cost of the summoning spells 75 to 114, by spell id - 75.
extern const std::array<std::uint8_t, 40> summonCost;

// The spells a class may cast: wizards and conjurers only, by the records'
// class flags, limited by the bitmap unless it is all zero; level 3.
std::vector<KnownSpell> classSpells(const qor::things::ThingDb& things, std::uint8_t playerClass,
                                    const SpellBitmap& bitmap);

// An obelisk's charge as the bots count it (0 to 50) from the world's
// (0 to 80), to the nearest.
std::uint8_t obeliskChargeOf(std::uint32_t worldCharge);

// Enchantment bits the brains read.
inline constexpr std::uint32_t kEnchantInvisible = 1u << 0;
inline constexpr std::uint32_t kEnchantInfravision = 1u << 21;

struct WorldView {
    std::uint32_t frame = 0;
    float manaDrainRange = 0;
    float harpoonRange = 0;
    std::uint32_t gameFlags = 0;
    bool playing = false;
    std::uint16_t selfId = 0;
    std::uint8_t playerClass = 0;
    float position[2] = {0, 0};
    bool hasPosition = false;
    bool dead = false;
    bool observing = false;
    std::uint8_t selfAction = 0;
    std::uint32_t team = 0;
    std::uint16_t health = 0, maxHealth = 0, mana = 0, maxMana = 0;
    std::uint8_t stamina = 100;
    bool poisoned = false;
    std::array<std::uint8_t, 6> abilityReady{};
    std::array<std::uint8_t, 6> abilityLevel{};
    std::vector<HeldItem> inventory;
    std::vector<SeenUnit> players;
    std::vector<SeenUnit> creatures;
    std::vector<SeenItem> groundItems;
    const std::vector<SeenItem>* mapItems = nullptr;
    const std::vector<FlagSpot>* flagBases = nullptr;
    std::vector<ObeliskSpot> obelisks;
    std::vector<LiftSpot> lifts;
    std::vector<FlagSpot> flags;
    bool carriesFlag = false;
    std::uint8_t order = 0;
    std::uint16_t orderTarget = 0;
    std::vector<std::uint16_t> orderIds;
    std::vector<std::uint16_t> spareIds;
    std::vector<MissileSpot> missiles;
    const NavMap* navMap = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> magicWalls;
    float halfView[2] = {320, 240};
    std::uint32_t selfEnchantments = 0;
    std::vector<KnownSpell> spells;
    std::uint8_t freeSummonSlots = 4;
    float latencyFrames = 0;
    bool halted = false;

    WorldView() = default;
    // A fresh view of the client, with a cache of its own.
    WorldView(const qor::client::HeadlessClient& client, const ItemKinds& kinds);

    // Rebuilds the view from the client; keeps the vectors' storage.
    void refresh(const qor::client::HeadlessClient& client, const ItemKinds& kinds, ClassSpellCache& cache);

private:
    void reset();
};

} // namespace qor::bot
