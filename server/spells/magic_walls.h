#pragma once

// The Wall spell: a row of wall cells raised across the line from the caster
// to the pointed spot for a while. Each raised cell is recorded, so that the
// cells go back exactly as they were when the spell ends, when one of them
// breaks, or when a saved game brings a player's Wall spell back.

#include "server/world/spell_records.h"

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct Fight;
struct DurationSpell;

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
