// The things of a built-in mode's lobby as its data names them.
#pragma once

#include "modes/script/luau_data.h"

#include <string>
#include <vector>

namespace qor::modes {

struct LobbyThings {
    std::vector<std::string> signs; // at least one
    std::string portal;
    std::string board;
};

// A table of exactly signs (a list of strings), portal and board (strings);
// throws std::runtime_error naming the place otherwise.
LobbyThings readLobbyThings(const LuauData& table);

} // namespace qor::modes
