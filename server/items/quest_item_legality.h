#pragma once

// Whether a quest character may keep what it brings from an earlier level or a
// saved character: only what the quest's own loot could have made, and the
// few other things a quest character may carry.

#include "server/items/quest_loot_tables.h"

#include <cstdint>
#include <span>

namespace qor::things {
class ModifierDb;
struct Modifier;
} // namespace qor::things

namespace qor::server {

struct ServerObject;

// The first row named like the modifier record, or null.
const ModifierRow* findModifierRow(std::span<const ModifierRow> table, const qor::things::Modifier& record);
// Whether every modifier slot of a weapon or armour piece holds what the loot
// tables could have put there.
bool hasLegalQuestModifiers(const ServerObject& item, const qor::things::ModifierDb& table);
// Without a modifier table, the modifiers are not checked.
bool isLegalQuestItem(const ServerObject& item, const qor::things::ModifierDb* table);

bool isQuestLegalSpell(std::uint32_t spell);
bool isQuestLegalCreature(std::uint32_t creature);

} // namespace qor::server
