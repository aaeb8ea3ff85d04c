#pragma once

// The records the spells keep in the world: the lasting spells with their
// counters, the cells the Wall spell raised and the wall changes for clients,
// and the warriors' running abilities. The spells library owns what they
// mean; the world holds them so that a map change can carry them.

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

struct DurationSpell {
    std::uint32_t id = 0;
    std::uint32_t spell = 0;
    std::int32_t level = 0;
    std::uint32_t ownerId = 0;
    std::uint32_t casterId = 0;
    std::uint8_t fromGlyph = 0;
    std::uint32_t glyphId = 0;
    float fromX = 0, fromY = 0;
    std::uint32_t shownTargetId = 0;
    std::uint32_t targetId = 0;
    float targetX = 0, targetY = 0;
    std::uint32_t startFrame = 0;
    std::uint32_t firstStep = 0;
    std::uint32_t endFrame = 0;
    std::int32_t value = 0;
    float carry = 0;
    // Chain Lightning's bolts of this frame (new pairs at the front) and of
    // the frame before: {from id, to id}.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bolts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> previousBolts;
    void addBoltFront(std::uint32_t fromId, std::uint32_t toId) { bolts.insert(bolts.begin(), {fromId, toId}); }
    float trail[4] = {0, 0, 0, 0};
    std::uint32_t chargeId = 0;
    std::uint8_t released = 0;
    std::string summonType;
    float spotX = 0, spotY = 0;
    std::uint8_t summonFacing = 0;
    std::uint16_t summonId = 0;
    std::uint8_t summoned = 0;
    std::uint8_t ended = 0;
    std::uint8_t withStaff = 0;
    std::uint32_t staffId = 0;
    std::uint8_t noStart = 0;
    std::uint8_t inUse = 0;
    std::uint8_t removePending = 0;
    // Set while its end effects run, so that a nested removal of the same
    // record does nothing.
    std::uint8_t removing = 0;
};

// The world's list of lasting spells, newest first, with the counters that
// number records and summons.
struct LastingSpellList {
    std::list<DurationSpell> records;
    std::uint32_t counter = 0;
    std::uint16_t summonCounter = 0;

    std::size_t count() const noexcept { return records.size(); }
    // The listed record with this id, or null.
    DurationSpell* find(std::uint32_t id) noexcept;
    // The next summon effect id: 0 to 64999, then round again.
    std::uint16_t nextSummonId() noexcept;
};

inline constexpr std::uint32_t spellChainLightning = 43;
inline constexpr std::uint32_t spellPlasma = 59;
inline constexpr std::uint32_t spellShield = 51;

// Whether a spell id is one of the summons (they count as one spell when an
// older cast is replaced).
constexpr bool isSummonSpell(std::uint32_t spell) noexcept {
    return spell >= 75 && spell <= 114;
}

inline constexpr std::uint32_t spellWall = 132;

// One raised cell, in the world's list in order of raising.
struct MagicWall {
    std::uint32_t spellId = 0; // the lasting spell record's id
    std::int32_t cellX = 0, cellY = 0;
    std::uint8_t covered = 0; // 1: a standing wall was reshaped; 0: a new cell record
    std::uint8_t oldMaterial = 0, oldFacing = 0, oldVariation = 0;
    std::uint8_t facing = 0;   // the facing the spell gave the cell
    std::uint32_t shownTo = 0; // client slots told of this cell (the world's wall updates keep it)
};

// A wall change for the clients whose slot bits are in `clients`.
struct WallMessage {
    std::vector<std::uint8_t> bytes;
    std::uint32_t clients = 0;
};

// A wall of a player's Wall spell that a restored save brings back.
struct PendingWall {
    std::uint8_t cellX = 0, cellY = 0;
    std::uint32_t covered = 0;
    std::uint8_t oldMaterial = 0, oldFacing = 0, oldVariation = 0;
    std::uint8_t material = 0, variation = 0, facing = 0, health = 0;
};

// One running ability: who runs it, until which frame, and its value (1
// while active; War Cry's drops to 0 once its animation has played out).
struct RunningAbility {
    std::uint32_t ability = 0;
    std::uint32_t playerId = 0;
    std::uint32_t endFrame = 0;
    std::int32_t value = 0;
};

} // namespace qor::server
