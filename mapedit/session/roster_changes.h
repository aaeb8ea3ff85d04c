#pragma once

// What the session log says of a new roster: who joined and who left the
// game, and who joined or left the session itself (a player of the game is
// listed with role 0 until his editor joins).

#include "mapedit/session/session_messages.h"

#include <string>
#include <vector>

namespace qor::mapedit {

// The lines, old members first in their order, then new ones in theirs.
std::vector<std::string> rosterChanges(const std::vector<SessionRosterEntry>& before,
                                       const std::vector<SessionRosterEntry>& after);

} // namespace qor::mapedit
