#pragma once

// The summons (a creature of a fixed type arrives beside its caster after a
// delay) and Charm (a creature changes master after a delay): their start,
// frame and end as lasting spells.

#include <cstdint>

namespace qor::server {

struct DurationSpell;
struct Fight;

inline constexpr std::uint32_t spellCharm = 9;

namespace Spells {

// 0 when the spell runs (begin) or goes on (frame); anything else fails or ends it.
int summonBegin(Fight& fight, DurationSpell& record);
int summonFrame(Fight& fight, DurationSpell& record);
void summonEnd(Fight& fight, DurationSpell& record);

int charmBegin(Fight& fight, DurationSpell& record);
int charmFrame(Fight& fight, DurationSpell& record);
void charmEnd(Fight& fight, DurationSpell& record);

} // namespace Spells
} // namespace qor::server
