#pragma once

// The ways a group breaks what the game assumes of groups, as the group
// windows list them. The checks change nothing and block nothing.

#include "mapedit/document/map_document.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qor::mapedit {

// The longest name the game's group name buffer takes.
inline constexpr std::size_t maxGroupNameBuffer = 75;

// The problems of the group at that position, in a fixed order; none for a
// position past the end.
std::vector<std::string> checkGroup(const MapDocument& doc, std::size_t position);

} // namespace qor::mapedit
