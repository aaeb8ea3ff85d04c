#pragma once

// The signs, portal and records board of a loaded lobby map, found among the
// world's objects by their thing types.

#include "modes/script/lobby_things.h"

#include <cstdint>
#include <vector>

namespace qor::server {
class World;
struct HandlerAtom;
} // namespace qor::server

namespace qor::server::detail {

struct LobbyThingTypes {
    std::vector<const HandlerAtom*> signs;
    const HandlerAtom* portal = nullptr;
    const HandlerAtom* board = nullptr;
};

struct LobbyThingIds {
    std::vector<std::uint32_t> signs; // west to east
    std::uint32_t portal = 0;         // 0 when none
    std::uint32_t board = 0;
};

// The interned types of the data's names.
LobbyThingTypes lobbyThingTypes(const qor::modes::LobbyThings& names);

// A sign's type wins over the portal's and the board's; of several portals
// or boards the last in id order is kept. Destroyed objects are passed over.
LobbyThingIds findLobbyThings(const World& world, const LobbyThingTypes& types);

} // namespace qor::server::detail
