#pragma once

// The table of the 40 summonable creature types and their size classes.

#include <optional>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

// The type name of summon index 1 to 40; none outside.
std::optional<std::string_view> summonTypeName(int index);
// The index of a type name, 0 when it is none of them ("Bomber" too).
int summonIndexOf(std::string_view name);
// 1 small, 2 medium, 4 otherwise (or unknown).
int summonSizeClass(const qor::things::ThingDb& things, int index);

} // namespace qor::server
