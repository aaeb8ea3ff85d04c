#pragma once

// The Wall spell: a row of wall cells raised across the line from the caster
// to the pointed spot for a while. Each raised cell is recorded, so that the
// cells go back exactly as they were when the spell ends, when one of them
// breaks, or when a saved game brings a player's Wall spell back.

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct Fight;
struct DurationSpell;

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

// The geometry of one cast. `i` is the index (dy + 1) * 3 + (dx + 1) of the
// one-cell step toward the pointed spot (4: no step); (cx, cy) the centre
// cell; `sideB` picks the second arm.
std::uint8_t wallSpellKind(int i) noexcept;
std::uint8_t wallSpellCellKind(int i, std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y) noexcept;
std::int32_t wallSpellStepX(int i, bool sideB, std::int32_t cx, std::int32_t x) noexcept;
std::int32_t wallSpellStepY(int i, bool sideB, std::int32_t cy, std::int32_t y) noexcept;

namespace Spells {

// Raises one cell for the record; whether a new cell stands there now (a
// standing wall that was joined answers false, so an arm stops at it).
bool placeMagicWall(Fight& fight, const DurationSpell& record, std::int32_t x, std::int32_t y, std::uint8_t facing);
// The Wall spell's start (0: it runs) and end.
int wallSpellBegin(Fight& fight, DurationSpell& record);
void wallSpellEnd(Fight& fight, DurationSpell& record);

} // namespace Spells
} // namespace qor::server
