#pragma once

// Item names and the small lookups of an item's modifiers: the readiness
// bonus the attack code reads, and the name or description text of the
// modifier in one of an item's four slots.

#include <cstdint>
#include <string>

namespace qor::things {
class ModifierDb;
}

namespace qor::server {

class ServerObject;
struct Items;

// The readiness bonus of a weapon, wand, armour piece or flag: the value of
// the first of its slot-2 and slot-3 modifiers whose attack effect is a
// readiness effect; 0 without a table, for other items, or without one.
std::int32_t itemEffectValue(const ServerObject& item, const qor::things::ModifierDb* table);

// A wand's (or any enchanted item's) delay bonus: the readiness of its first
// slot-2 or slot-3 modifier that has a readiness effect in any of its effects.
std::int32_t wandDelayBonus(const qor::things::ModifierDb* table, const ServerObject& item);

// The string-table text of the modifier in a slot (0 to 3): its description
// key when asked, else its name key. Empty for an empty or unknown slot and
// for a modifier without that key.
std::u16string modifierText(const Items& ctx, const ServerObject& item, int slot, bool useDescription);

} // namespace qor::server
