#pragma once

// Timed and held lasting spells: Turn Undead, Firewalk, Force Of Nature,
// Shield, Moonglow, Mana Bomb, Oval Shield and Tag run for a time, hold an
// enchantment or an extra object, or build up power. The lasting spells'
// per-spell dispatch hands these spells here.

#include <cstdint>

namespace qor::server {

struct DurationSpell;
struct Fight;

// Whether the spell is one of this family.
bool isTimedSpell(std::uint32_t spell) noexcept;
// The start (0: it runs), one frame (0: it goes on) and the end of such a spell.
int timedBegin(Fight& fight, DurationSpell& record);
int timedFrame(Fight& fight, DurationSpell& record);
void timedEnd(Fight& fight, DurationSpell& record);

} // namespace qor::server
