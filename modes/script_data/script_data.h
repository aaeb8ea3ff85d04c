#pragma once

// Lookups the built-in modes' data readers share: names checked against the
// stock tables and the data's own sets, lists of strings, and a data module's
// `text` table in the form the text-line checks read. Each fault is a
// std::runtime_error that starts with the value's path.

#include "modes/script/luau_data.h"
#include "qor/tables/value_tree.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qor::server {

using SetNames = std::set<std::string, std::less<>>;

// The string names one of the sets: "<path>: no creature set <text>".
void checkCreatureSet(const SetNames& sets, const qor::modes::LuauData& value);
// A stock spell's number: "<path>: no spell <text>".
std::uint32_t spellIdOf(const qor::modes::LuauData& value);
// A stock enchantment's bit number: "<path>: no enchantment <text>".
std::uint32_t checkEnchantment(const qor::modes::LuauData& value);
// The list's items as strings, in order.
std::vector<std::string> stringList(const qor::modes::LuauData& value);
// A root whose field "text" holds the table's named fields (strings,
// numbers, booleans, tables), so that their paths read "text.<name>".
qor::ValueTree textTable(const qor::modes::LuauData& text);

} // namespace qor::server
