#pragma once

// The lobby map as the Vadov script lays it out, and the map's bytes.

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
namespace qor::things {
class ThingDb;
}

namespace qor::server {

struct LobbyLayout {
    std::string title;
    std::string floorName;
    // The board's type, at the centre, and the portal's.
    std::string centre;
    std::string questExit;
    float radius = 230;
    std::uint32_t signs = 0;
    std::uint32_t ambient = 150;
    std::uint32_t gameFlags = 0x1;
    std::uint32_t seed = 1;
};

// The table on top of the stack, each field by name; a missing or
// out-of-range field keeps its default.
LobbyLayout readLobbyLayout(lua_State* L);
// The enciphered-ready map file image of the lobby.
std::vector<std::uint8_t> lobbyMapBytes(const qor::things::ThingDb& things, const LobbyLayout& layout);

} // namespace qor::server
