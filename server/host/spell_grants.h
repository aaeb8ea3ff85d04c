#pragma once

// Spell grants with their level caps and groups, a player's change of
// class, the class a quest may force, the stat scales a quest sets for the
// classes and the start of a quest (who takes part, levels, starting
// spells, kit, lives and the quest team). Host thread only.

#include "server/world/fight.h"

#include <cstdint>
#include <optional>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
class World;

inline constexpr std::uint32_t kSpellCharm = 9, kSpellFireball = 27, kSpellGlyph = 34, kSpellLesserHeal = 41;

bool isSingleLevelSpell(std::int32_t spell);
// `level` 0 takes the next level; true when the spell was granted.
bool grantSpell(World& world, const qor::things::ThingDb* things, ServerObject& player, std::int32_t spell,
                bool announce, bool extra, std::uint8_t level);

void setPlayerClass(Fight& fight, ServerObject& player, std::uint8_t characterClass);
std::optional<std::uint8_t> forcedQuestClass(const World& world);
// Players whose class was forced get the class they asked for back when
// no class is forced any more.
void restoreChosenClasses(Fight& fight);

// A player's level at the quest start from its experience and "XPTable":
// 1 to 10 (a NaN experience counts as 0).
std::int8_t questStartLevel(const World& world, float experience);
void startQuestGame(Fight& fight);
// A new character (one whose client brought no character of his own) comes
// into a quest knowing his class's first spells as a player at the quest's
// start learns them: told, and on his bar.
void teachNewQuestCharacter(Fight& fight, ServerObject& player);

void sendStatMultipliers(World& world, const ServerObject& player);
void restoreStatMultipliers(World& world, bool resend);

} // namespace qor::server
